#pragma once
// CSingleInstance: one desktop program per user and application folder. The first instance
//   - takes an exclusive flock on a lock file in the runtime folder and holds it for its whole
//     life; the kernel drops it when the process ends in any way, so a killed instance never
//     blocks the next start;
//   - creates the 1024-byte shared-memory section of the instance (POSIX shm_open), sizes it and
//     fills it with zero bytes; a section left behind by a killed first instance is reused and
//     zero-filled the same way;
//   - listens on a local socket next to the lock file (a socket file left by a killed instance
//     is removed first, which is safe while the lock is held) and emits Activated for every
//     valid message of a later instance, so that its owner brings the main window to the front.
// A later instance finds the lock taken (Second). It does not touch the shared memory; when it
// is not to run on its own it hands its start over to the first with HandOver and ends.
//
// The runtime folder is $XDG_RUNTIME_DIR/sorvane, or /tmp/sorvane-<uid> without
// XDG_RUNTIME_DIR; it must be a folder of the user that no one else may write to. Lock file,
// socket and section are named after the application folder, so copies of the program that
// work in different application folders run side by side.
//
// When the first instance goes, the socket and the shared-memory section are removed and the
// lock is given back last, so the next first instance always makes a fresh section under the
// name. A listening failure is not fatal: the program runs, and later instances end as if no
// window were found.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace sorvane::gui {

class CSingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Status {
    NotStarted,
    First,
    Second,
    // The runtime folder or the lock file cannot be used (see FailureText).
    LockFailed,
    SharedMemoryCreateFailed,
    SharedMemoryMapFailed,
  };
  static constexpr std::size_t SharedMemorySize = 1024;
  // The largest message a later instance may send (paths from a long selection included).
  static constexpr qint64 MaxMessageBytes = 8 * 1024 * 1024;

  CSingleInstance(std::filesystem::path runtimeFolder, const std::filesystem::path& appFolder,
                  QObject* parent = nullptr);
  ~CSingleInstance() override;
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // $XDG_RUNTIME_DIR/sorvane, or /tmp/sorvane-<uid> when XDG_RUNTIME_DIR is unset or relative.
  static std::filesystem::path DefaultRuntimeFolder();

  // Decides this instance's role; call once. The failures end the start-up: show FailureText
  // and do not start.
  Status Start();
  Status GetStatus() const { return status_; }
  // The catalogue text for a failed Start (LockFailed carries the system's reason); empty for
  // the other states.
  QString FailureText() const;

  // A Second instance tells the first what it was started with and waits, at most timeout, for
  // its acknowledgement. False when there is no first to reach (it is starting or ending) or
  // it did not answer; the caller then ends all the same.
  bool HandOver(const std::string& switchText, const std::vector<std::filesystem::path>& paths,
                const std::filesystem::path& workingFolder, std::chrono::milliseconds timeout);

  // Names of the lock file, the socket and the shared-memory section.
  const std::filesystem::path& LockFilePath() const { return lockFile_; }
  const std::filesystem::path& SocketPath() const { return socketFile_; }
  const std::string& SharedMemoryName() const { return sharedMemoryName_; }

 Q_SIGNALS:
  // A later instance was started with switchText (empty for none) and paths in workingFolder.
  void Activated(const std::string& switchText, const std::vector<std::filesystem::path>& paths,
                 const std::filesystem::path& workingFolder);

 private:
  Status Fail(Status status, int error);
  bool PrepareRuntimeFolder();
  Status CreateSharedMemory();
  void Listen();
  void ReadMessage(QLocalSocket* socket);
  void Release();

  std::filesystem::path runtimeFolder_;
  std::filesystem::path lockFile_;
  std::filesystem::path socketFile_;
  std::string sharedMemoryName_;
  Status status_ = Status::NotStarted;
  int error_ = 0;
  int lockFd_ = -1;
  int sharedMemoryFd_ = -1;
  void* sharedMemory_ = nullptr;
  QLocalServer* server_ = nullptr;
};

}  // namespace sorvane::gui
