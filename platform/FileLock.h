#pragma once
// CFileLock: an exclusive advisory lock (flock) on a file, held while the object lives. Two
// runs that change the same file (a container's history and slot counters, a key list
// folder's lists) take it around their whole read-modify-write, so that neither loses what the
// other wrote. The lock belongs to the open file, not to the process: two threads, or two
// objects in one thread, exclude each other too. It goes with the process, so a run that was
// killed never leaves it held.
//
// A run that finds the lock taken waits a little (DefaultWait) and then gives up; the caller
// tells the user that the file is busy.

#include <chrono>
#include <filesystem>

namespace sorvane {

class CFileLock {
 public:
  enum class Result { Locked, Busy, Failed };

  CFileLock() = default;
  ~CFileLock() { Unlock(); }
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;

  // Locks an existing file (opened read-only for the purpose). Failed (Error() set) when the
  // file cannot be opened.
  Result LockFile(const std::filesystem::path& file);
  // Locks a lock file, created (0600, empty) when missing.
  Result LockCreating(const std::filesystem::path& lockFile);
  // Locks with the given wait instead of DefaultWait.
  Result LockFile(const std::filesystem::path& file, std::chrono::milliseconds wait);
  void Unlock();
  bool Held() const { return fd_ >= 0; }
  // The errno value of the last failure (EWOULDBLOCK when the lock stayed busy).
  int Error() const { return error_; }

  // How long a run waits for a lock held by another (a few seconds); tests shorten it. Returns
  // the previous value.
  static std::chrono::milliseconds DefaultWait();
  static std::chrono::milliseconds SetDefaultWait(std::chrono::milliseconds wait);

 private:
  Result Take(int fd, std::chrono::milliseconds wait);

  int fd_ = -1;
  int error_ = 0;
};

}  // namespace sorvane
