/*
 * Takes an exclusive flock on a descriptor opened by LockFile or LockCreating. It polls with a
 * non-blocking attempt every 10 ms until a deadline, so a lock held elsewhere ends in Busy rather
 * than an endless wait. Both entry points first release any lock the object already holds. The
 * default wait is process-wide and atomic, so a test can change it while other threads read it. On
 * success the object keeps the descriptor; each failure path closes it and records errno in
 * error_.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace sorvane {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{10};
// Kept as a plain millisecond count so that the atomic holds an integer; 5000 gives a five-second
// default.
std::atomic<long long> g_waitMilliseconds{5000};

}  // namespace

std::chrono::milliseconds CFileLock::DefaultWait() {
  return std::chrono::milliseconds(g_waitMilliseconds.load());
}

std::chrono::milliseconds CFileLock::SetDefaultWait(std::chrono::milliseconds wait) {
  return std::chrono::milliseconds(g_waitMilliseconds.exchange(wait.count()));
}

CFileLock::Result CFileLock::LockFile(const std::filesystem::path& file) {
  return LockFile(file, DefaultWait());
}

CFileLock::Result CFileLock::LockFile(const std::filesystem::path& file,
                                      std::chrono::milliseconds wait) {
  // Releasing first means a second call never leaks the earlier descriptor, and a failed call
  // leaves the object unlocked.
  Unlock();
  // Non-blocking for the open only: a FIFO named like the file must not hang the run.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error_ = errno;
    return Result::Failed;
  }
  return Take(fd, wait);
}

CFileLock::Result CFileLock::LockCreating(const std::filesystem::path& lockFile) {
  Unlock();
  const int fd =
      ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = errno;
    return Result::Failed;
  }
  return Take(fd, DefaultWait());
}

CFileLock::Result CFileLock::Take(int fd, std::chrono::milliseconds wait) {
  // A steady clock, so a change of wall-clock time neither stretches nor cuts the wait. With a
  // zero wait, a busy lock gets one attempt and then Busy.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      error_ = 0;
      return Result::Locked;
    }
    const int code = errno;
    // An interrupted call retries at once, with no sleep and no deadline check.
    if (code == EINTR) continue;
    if (code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      error_ = code;
      return code == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

void CFileLock::Unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file releases its lock
  fd_ = -1;
}

}  // namespace sorvane
