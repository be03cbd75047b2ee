#include "app/settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether closing succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

void SetError(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + std::strerror(code);
}

bool WriteAllBytes(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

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
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(file, ec)) {
    target = fs::weakly_canonical(file, ec);
    if (ec) {
      SetError(error, file.string(), ec.value());
      return false;
    }
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  FileDescriptor fd(::mkstemp(pattern.data()));
  if (fd.get() < 0) {
    SetError(error, pattern, errno);
    return false;
  }
  const fs::path temp(pattern);
  auto fail = [&](int code) {
    SetError(error, target.string(), code);
    fd.Close();
    ::unlink(temp.c_str());
    return false;
  };

  // Keep the permissions of the file being replaced; a new file stays private to the owner
  // (as mkstemp made it).
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd.get(), st.st_mode & 07777) != 0) {
    return fail(errno);
  }
  if (!WriteAllBytes(fd.get(), bytes)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.Close()) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace sorvane
