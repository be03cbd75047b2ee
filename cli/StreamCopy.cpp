/*
 * Moves data between a stream and a file descriptor in 64 KiB chunks through one SecureBuffer per
 * call. It retries reads and writes interrupted by a signal and turns each failure into an errno
 * value.
 */
#include "cli/StreamCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <ostream>

#include "core/common/SecureBuffer.h"
#include "platform/FileDescriptor.h"

namespace sorvane::cli {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// Stream errors need not set errno, so callers clear it before each stream call, and EIO is
// returned when it stays zero.
int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

int SpoolToFile(std::istream& in, const std::filesystem::path& file) {
  FileDescriptor out(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno;
  SecureBuffer buffer(kBufferSize);
  char* bytes = reinterpret_cast<char*>(buffer.data());
  // The last read is short and sets eof, but its gcount bytes are still written before the loop
  // ends.
  while (in) {
    errno = 0;
    in.read(bytes, static_cast<std::streamsize>(kBufferSize));
    const size_t count = static_cast<size_t>(in.gcount());
    if (in.bad()) return ErrorOr(EIO);
    for (size_t done = 0; done < count;) {
      const ssize_t written = ::write(out.get(), bytes + done, count - done);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<size_t>(written);
    }
  }
  // An error reported by close also fails the spool.
  return out.Close() ? 0 : errno;
}

int CopyFileToStream(const std::filesystem::path& file, std::ostream& out) {
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return errno;
  SecureBuffer buffer(kBufferSize);
  char* bytes = reinterpret_cast<char*>(buffer.data());
  for (;;) {
    const ssize_t count = ::read(in.get(), bytes, kBufferSize);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) break;
    errno = 0;
    out.write(bytes, static_cast<std::streamsize>(count));
    if (!out) return ErrorOr(EIO);
  }
  errno = 0;
  out.flush();
  return out ? 0 : ErrorOr(EIO);
}

}  // namespace sorvane::cli
