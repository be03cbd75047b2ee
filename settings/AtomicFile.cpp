#include "settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/StagedFile.h"

namespace sorvane {

namespace fs = std::filesystem;

ReadStatus ReadWholeFile(const fs::path& file, uint64_t maxSize, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that a FIFO put in place of the file cannot hang the program.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::Failed;
  if (static_cast<uint64_t>(st.st_size) > maxSize) return ReadStatus::Failed;
  // Read to the end rather than trusting the size, which may change under us; stop past maxSize.
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    if (static_cast<uint64_t>(bytes.size()) + static_cast<uint64_t>(n) > maxSize) {
      bytes.clear();
      return ReadStatus::Failed;
    }
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  return ReadStatus::Ok;
}

bool ReplaceFileAtomically(const fs::path& file, const std::string& bytes, std::string* error) {
  // A symbolic link stays a link: the file it points to is the one replaced.
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(file, ec)) {
    target = fs::weakly_canonical(file, ec);
    if (ec) {
      if (error) *error = file.string() + ": " + ec.message();
      return false;
    }
  }
  return ReplaceFileWhole(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          FileAccess::KeepExisting, error);
}

}  // namespace sorvane
