/*
 * Makes one process per user and application folder the first instance and lets later starts pass
 * their arguments to it. Start takes an exclusive non-blocking flock on a lock file in a private
 * runtime folder. The holder creates and zeroes a shared memory section and listens on a local
 * socket. A start that finds the lock taken becomes Second and may call HandOver, which connects,
 * sends one encoded message and waits for a one-byte acknowledgement. The first reads it in
 * ReadMessage, checks it with Decode, emits Activated and answers. Release undoes what Start set
 * up, also after a failure.
 */
#include "gui/app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QEventLoop>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "gui/common/UiText.h"

namespace sorvane::gui {
namespace {

// A message: magic, payload length (both big-endian 32-bit), payload. The payload is a
// QDataStream of the switch text, the number of paths, each path and the working folder, all
// as byte arrays (paths keep their exact bytes). The first answers a valid message with one
// acknowledgement byte.
constexpr quint32 kMagic = 0x53524831;  // "SRH1"
// Magic and length, each written as a 32-bit word by QDataStream, whose default byte order is
// big-endian.
constexpr qint64 kHeaderBytes = 8;
constexpr char kAcknowledgement = 0x06;
// Both sides fix the stream version, so the byte arrays and integers are laid out the same way
// when sent and when received.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Writes a value as 16 lower-case hex digits, least significant digit last. Example: 0x1f gives
// "000000000000001f".
std::string Hex64(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

// FNV-1a over the bytes of a text: a short, stable tag for a folder in file names.
uint64_t Tag(const std::string& text, uint64_t hash = 0xcbf29ce484222325ULL) {
  // A previous tag passed as the start value chains two texts, as the constructor does for the
  // shared memory name.
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
  return hash;
}

// Copies the bytes exactly, with no text conversion, so zero bytes and bytes that are not UTF-8
// survive.
QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The payload is built first, because the header's length word needs its size.
QByteArray Encode(const std::string& switchText, const std::vector<std::filesystem::path>& paths,
                  const std::filesystem::path& workingFolder) {
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  out.setVersion(kStreamVersion);
  out << Bytes(switchText) << static_cast<quint32>(paths.size());
  for (const std::filesystem::path& path : paths) out << PathBytes(path);
  out << PathBytes(workingFolder);
  QByteArray message;
  QDataStream header(&message, QIODevice::WriteOnly);
  header << kMagic << static_cast<quint32>(payload.size());
  return message + payload;
}

// valid turns true only once every field has been read and checked. A rejected result may hold
// some paths, but it carries no switch text or working folder.
struct Decoded {
  bool valid = false;
  std::string switchText;
  std::vector<std::filesystem::path> paths;
  std::filesystem::path workingFolder;
};

// A path in a message: no zero byte, as no path holds one.
bool PlausiblePath(const QByteArray& bytes) { return !bytes.isEmpty() && !bytes.contains('\0'); }

Decoded Decode(const QByteArray& payload) {
  Decoded decoded;
  QDataStream in(payload);
  in.setVersion(kStreamVersion);
  QByteArray switchText;
  quint32 count = 0;
  in >> switchText >> count;
  // Every path takes at least its 4-byte length, which bounds a forged count.
  if (in.status() != QDataStream::Ok || count > payload.size() / 4) return decoded;
  // The switch text may hold at most 16 bytes and no zero byte.
  if (switchText.size() > 16 || switchText.contains('\0')) return decoded;
  // Example: a 100-byte payload allows a count of at most 25. The loop stops at the first failed
  // read or the first empty path, or path containing a zero byte.
  for (quint32 i = 0; i < count; ++i) {
    QByteArray path;
    in >> path;
    if (in.status() != QDataStream::Ok || !PlausiblePath(path)) return decoded;
    decoded.paths.push_back(PathFromBytes(path));
  }
  QByteArray workingFolder;
  in >> workingFolder;
  // The stream must be used up exactly and the working folder must be absolute, so trailing bytes
  // make the whole message invalid.
  if (in.status() != QDataStream::Ok || !in.atEnd() || !PlausiblePath(workingFolder) ||
      !workingFolder.startsWith('/')) {
    return decoded;
  }
  decoded.switchText = switchText.toStdString();
  decoded.workingFolder = PathFromBytes(workingFolder);
  decoded.valid = true;
  return decoded;
}

}  // namespace

// The lock and socket names depend on the absolute application folder alone. The shared memory
// name also holds the user id and a hash chained from the absolute runtime folder, including its
// terminating zero byte, and the application folder.
CSingleInstance::CSingleInstance(std::filesystem::path runtimeFolder,
                                 const std::filesystem::path& appFolder, QObject* parent)
    : QObject(parent), runtimeFolder_(std::move(runtimeFolder)) {
  std::error_code error;
  const std::string app = std::filesystem::absolute(appFolder, error).lexically_normal().native();
  const std::string name = "sorvane-" + Hex64(Tag(app));
  lockFile_ = runtimeFolder_ / (name + ".lock");
  socketFile_ = runtimeFolder_ / (name + ".socket");
  const std::string runtime = std::filesystem::absolute(runtimeFolder_, error).native();
  sharedMemoryName_ = "/sorvane-" + std::to_string(getuid()) + "-" +
                      Hex64(Tag(app, Tag(std::string(runtime.c_str(), runtime.size() + 1))));
}

CSingleInstance::~CSingleInstance() { Release(); }

// XDG_RUNTIME_DIR is used only when it is an absolute path. Otherwise the folder is
// /tmp/sorvane-<uid>, whose ownership and mode PrepareRuntimeFolder then checks.
std::filesystem::path CSingleInstance::DefaultRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / "sorvane";
  return std::filesystem::path("/tmp") / ("sorvane-" + std::to_string(getuid()));
}

// Stores the error and status for FailureText and frees whatever was already acquired. As status_
// is no longer NotStarted, a later Start returns this status without trying again.
CSingleInstance::Status CSingleInstance::Fail(Status status, int error) {
  error_ = error;
  status_ = status;
  Release();
  return status_;
}

bool CSingleInstance::PrepareRuntimeFolder() {
  // An existing folder is accepted here and judged by the checks below.
  if (::mkdir(runtimeFolder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat does not follow a symlink, so a symlink in place of the folder fails S_ISDIR and is
  // reported as ENOTDIR.
  if (::lstat(runtimeFolder_.c_str(), &info) != 0) return false;
  // Another user's folder, or one others may write to, could hold a planted socket.
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 022) != 0) {
    // errno is set so that Fail records a reason that FailureText can show.
    errno = S_ISDIR(info.st_mode) ? EACCES : ENOTDIR;
    return false;
  }
  return true;
}

CSingleInstance::Status CSingleInstance::Start() {
  if (status_ != Status::NotStarted) return status_;
  if (!PrepareRuntimeFolder()) return Fail(Status::LockFailed, errno);
  // O_NOFOLLOW refuses a symlink at the lock path. The descriptor stays open while this instance
  // runs, because closing it drops the flock.
  lockFd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return Fail(Status::LockFailed, errno);
  // EWOULDBLOCK means another process holds the lock, which makes this start Second. Any other
  // error is a failure.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return Fail(Status::LockFailed, errno);
    ::close(lockFd_);
    lockFd_ = -1;
    status_ = Status::Second;
    return status_;
  }
  const Status created = CreateSharedMemory();
  if (created != Status::First) return Fail(created, errno);
  status_ = Status::First;
  Listen();
  return status_;
}

CSingleInstance::Status CSingleInstance::CreateSharedMemory() {
  sharedMemoryFd_ = ::shm_open(sharedMemoryName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (sharedMemoryFd_ < 0) return Status::SharedMemoryCreateFailed;
  // The name is opened with O_CREAT but without O_EXCL, so a section left behind may be reused.
  // The memset below zeroes it either way.
  if (::ftruncate(sharedMemoryFd_, static_cast<off_t>(SharedMemorySize)) != 0) {
    return Status::SharedMemoryCreateFailed;
  }
  void* memory =
      ::mmap(nullptr, SharedMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, sharedMemoryFd_, 0);
  if (memory == MAP_FAILED) return Status::SharedMemoryMapFailed;
  sharedMemory_ = memory;
  std::memset(sharedMemory_, 0, SharedMemorySize);
  return Status::First;
}

// If listening fails, server_ stays null and Start still reports First, so this instance runs
// without receiving hand-overs.
void CSingleInstance::Listen() {
  const QString socket = PathText(socketFile_);
  // Whatever socket file is there was left by an instance that no longer holds the lock.
  QLocalServer::removeServer(socket);
  server_ = new QLocalServer(this);
  if (!server_->listen(socket)) {
    delete server_;
    server_ = nullptr;
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // Drains every pending connection in one signal. Each client is read at once, since its data
    // may already be there, and again on each readyRead.
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] { ReadMessage(client); });
      ReadMessage(client);
    }
  });
}

// Runs until a whole message has arrived. peek leaves the header unread, so an incomplete message
// is simply retried later. Example: a length of 120 waits for 128 bytes.
void CSingleInstance::ReadMessage(QLocalSocket* socket) {
  if (socket->bytesAvailable() < kHeaderBytes) return;
  QDataStream header(socket->peek(kHeaderBytes));
  quint32 magic = 0;
  quint32 length = 0;
  header >> magic >> length;
  // A wrong magic or an oversized length ends the connection at once, without waiting for the
  // rest.
  if (magic != kMagic || length > static_cast<quint64>(MaxMessageBytes)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  if (socket->bytesAvailable() < kHeaderBytes + static_cast<qint64>(length)) return;
  socket->skip(kHeaderBytes);
  const Decoded decoded = Decode(socket->read(static_cast<qint64>(length)));
  // One message per connection: the sender is answered and the connection ends.
  socket->disconnect(this);
  if (!decoded.valid) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  Q_EMIT Activated(decoded.switchText, decoded.paths, decoded.workingFolder);
  socket->write(&kAcknowledgement, 1);
  // The acknowledgement is written after Activated returns, and then the connection is closed.
  socket->disconnectFromServer();
}

bool CSingleInstance::HandOver(const std::string& switchText,
                               const std::vector<std::filesystem::path>& paths,
                               const std::filesystem::path& workingFolder,
                               std::chrono::milliseconds timeout) {
  // Only a Second instance sends. A first, failed or unstarted one returns false.
  if (status_ != Status::Second) return false;
  const QByteArray message = Encode(switchText, paths, workingFolder);
  // The sender applies the same payload limit as ReadMessage, so a message the first would refuse
  // is never sent.
  if (message.size() - kHeaderBytes > MaxMessageBytes) return false;
  QLocalSocket socket;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool done = false;
  bool acknowledged = false;
  // The answer may come with the first's closing of the connection, in either order.
  const auto finish = [&] {
    // finish may run more than once, for example on readyRead and then on disconnected. After the
    // byte has been read, bytesAvailable is 0, so a later call keeps the result.
    if (socket.bytesAvailable() > 0) {
      acknowledged = socket.read(1) == QByteArray(1, kAcknowledgement);
    }
    done = true;
    loop.quit();
  };
  // The message is written only once the connection stands.
  connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(message); });
  connect(&socket, &QLocalSocket::readyRead, &loop, finish);
  connect(&socket, &QLocalSocket::errorOccurred, &loop, finish);
  connect(&socket, &QLocalSocket::disconnected, &loop, finish);
  connect(&timer, &QTimer::timeout, &loop, finish);
  // The timer starts before connecting, so the timeout covers connecting, sending and waiting
  // together.
  timer.start(timeout);
  socket.connectToServer(PathText(socketFile_));
  // Connecting may already have failed (or finished) before the loop runs.
  if (!done) loop.exec();
  // The result is true only when the acknowledgement byte arrived. A timeout, a socket error or
  // any other byte gives false.
  return acknowledged;
}

// Only the failure statuses have a text. First, Second and NotStarted give an empty string.
QString CSingleInstance::FailureText() const {
  switch (status_) {
    case Status::LockFailed: {
      const std::string reason =
          runtimeFolder_.native() + ": " + std::generic_category().message(error_);
      return FromUtf8(TrFormat(TextId::SingleInstanceCheckFailed, reason.c_str()));
    }
    case Status::SharedMemoryCreateFailed:
      return Text(TextId::SharedMemoryCreateFailed);
    case Status::SharedMemoryMapFailed:
      return Text(TextId::SharedMemoryMapFailed);
    default:
      return QString();
  }
}

// Each member is reset after it is freed, so a second call, as from the destructor after Fail,
// frees nothing twice.
void CSingleInstance::Release() {
  if (server_ != nullptr) {
    server_->close();  // removes the socket file
    delete server_;
    server_ = nullptr;
  }
  if (sharedMemory_ != nullptr) {
    ::munmap(sharedMemory_, SharedMemorySize);
    sharedMemory_ = nullptr;
  }
  if (sharedMemoryFd_ >= 0) {
    ::close(sharedMemoryFd_);
    sharedMemoryFd_ = -1;
    // Only a first instance opens the section; the lock is still held, so no other first
    // instance can have opened it meanwhile.
    ::shm_unlink(sharedMemoryName_.c_str());
  }
  // The lock is closed last, after the section has been unlinked. Closing it lets the next start
  // become first.
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace sorvane::gui
