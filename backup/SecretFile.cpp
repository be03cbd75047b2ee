#include "backup/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileDescriptor.h"

namespace sorvane {

SecretFileStatus ReadSecretFile(const std::filesystem::path& file, uint64_t maxSize,
                                SecureBuffer& bytes) {
  bytes.Resize(0);
  // Non-blocking, so that a FIFO in place of the file cannot hang the program.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return errno == ENOENT ? SecretFileStatus::Missing : SecretFileStatus::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    return SecretFileStatus::Unreadable;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxSize) return SecretFileStatus::TooLarge;

  // Read one byte more than the size said, so that a file that grew meanwhile is noticed
  // instead of being cut short silently.
  SecureBuffer buffer(static_cast<size_t>(size) + 1);
  size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd.get(), buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SecretFileStatus::Unreadable;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != size) return SecretFileStatus::Unreadable;  // changed while being read
  bytes.Assign(buffer.data(), got);
  return SecretFileStatus::Ok;
}

}  // namespace sorvane
