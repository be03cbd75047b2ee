#include "core/files/SecureDelete.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/RandomSource.h"

namespace sorvane {

namespace {

class DescriptorTarget : public IWipeTarget {
 public:
  explicit DescriptorTarget(int fd) : fd_(fd) {}
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override {
    while (size > 0) {
      if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
      const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }
  bool Sync() override { return ::fdatasync(fd_) == 0; }

 private:
  int fd_;
};

}  // namespace

bool CFileWiper::OverwritePasses(IWipeTarget& target, uint64_t size) {
  std::vector<uint8_t> buffer(chunkSize_);
  for (int pass = 0; pass < kPassCount; ++pass) {
    const uint8_t value = static_cast<uint8_t>(CurrentRandom().NextU32() % 255u);
    std::fill(buffer.begin(), buffer.end(), value);
    uint64_t offset = 0;
    while (offset < size) {
      const uint64_t left = size - offset;
      const size_t n = left < chunkSize_ ? static_cast<size_t>(left) : chunkSize_;
      if (!target.WriteAt(offset, buffer.data(), n)) return false;
      offset += n;
    }
    if (!target.Sync()) return false;
    if (observer_) observer_(pass, value);
  }
  return true;
}

bool CFileWiper::Wipe(const std::filesystem::path& path) {
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return false;

  const bool madeWritable = (before.st_mode & S_IWUSR) == 0;
  if (madeWritable && ::chmod(path.c_str(), (before.st_mode & 07777) | S_IWUSR) != 0) return false;
  auto restore = [&] {
    if (madeWritable) ::chmod(path.c_str(), before.st_mode & 07777);
  };

  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
    restore();
    return false;
  }
  const uint64_t size = opened.st_size > 0 ? static_cast<uint64_t>(opened.st_size) : 0;
  if (size > 0) {
    DescriptorTarget target(fd.get());
    if (!OverwritePasses(target, size)) {
      fd.Close();
      restore();
      return false;
    }
  }
  if (!fd.Close()) {
    restore();
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    restore();
    return false;
  }
  return true;
}

bool WipeFile(const std::filesystem::path& path) {
  CFileWiper wiper;
  return wiper.Wipe(path);
}

}  // namespace sorvane
