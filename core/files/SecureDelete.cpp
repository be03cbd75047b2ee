/*
 * Overwrites and removes regular files. Wipe checks the path with lstat and the folder's removal
 * rights, and unlinks a file with several hard links at once. Otherwise it opens the file without
 * following links, confirms it is the inode it checked, runs OverwritePasses on a descriptor
 * target, then closes and unlinks it. Owner write permission added for the wipe is put back on
 * each failure after it.
 */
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
    // Loops until every byte is written: pwrite may write fewer, EINTR retries, and a zero-byte
    // write returns false instead of looping forever.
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

// Why the file at path could not be unlinked by this process, as an errno value, or 0. Checked
// before the first pass: a file that is overwritten and then cannot be removed is lost data
// left in place of the user's file.
int RemovalRefusal(const std::filesystem::path& path, const struct stat& file) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // AT_EACCESS checks with the effective ids that unlink also uses; removing an entry needs write
  // and search rights on its folder.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return errno;
  const uid_t self = ::geteuid();
  // In a sticky folder only root, the file's owner or the folder's owner may remove the file.
  if ((dir.st_mode & S_ISVTX) != 0 && self != 0 && file.st_uid != self && dir.st_uid != self) {
    return EPERM;
  }
  return 0;
}

}  // namespace

bool CFileWiper::OverwritePasses(IWipeTarget& target, uint64_t size) {
  std::vector<uint8_t> buffer(chunkSize_);
  for (int pass = 0; pass < kPassCount; ++pass) {
    const uint8_t value = static_cast<uint8_t>(CurrentRandom().NextU32() % 255u);
    std::fill(buffer.begin(), buffer.end(), value);
    uint64_t offset = 0;
    while (offset < size) {
      const uint64_t left = size - offset;
      // The last chunk of a pass is shorter: 2,500,000 bytes at the default chunk size are written
      // as 1,024,000, 1,024,000 and 452,000 bytes.
      const size_t n = left < chunkSize_ ? static_cast<size_t>(left) : chunkSize_;
      if (!target.WriteAt(offset, buffer.data(), n)) return false;
      offset += n;
    }
    if (!target.Sync()) return false;
    if (observer_) observer_(pass, value);
  }
  return true;
}

WipeOutcome CFileWiper::Wipe(const std::filesystem::path& path) {
  auto failed = [](int error) { return WipeOutcome{WipeOutcome::Kind::Failed, error}; };
  struct stat before {};
  // lstat, so a symbolic link is seen as itself and refused below as not regular.
  if (::lstat(path.c_str(), &before) != 0) return failed(errno);
  if (!S_ISREG(before.st_mode)) return failed(EINVAL);
  if (const int error = RemovalRefusal(path, before)) return failed(error);
  if (before.st_nlink > 1) {
    if (::unlink(path.c_str()) != 0) return failed(errno);
    return {WipeOutcome::Kind::Unlinked, 0};
  }

  const bool madeWritable = (before.st_mode & S_IWUSR) == 0;
  if (madeWritable && ::chmod(path.c_str(), (before.st_mode & 07777) | S_IWUSR) != 0) {
    return failed(errno);
  }
  auto restore = [&] {
    if (madeWritable) ::chmod(path.c_str(), before.st_mode & 07777);
  };

  // O_NOFOLLOW and the device and inode check below catch a path swapped since the lstat.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const int openError = errno;
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != before.st_dev || opened.st_ino != before.st_ino || opened.st_nlink > 1) {
    restore();
    return failed(fd.get() < 0 ? openError : EBUSY);
  }
  const uint64_t size = opened.st_size > 0 ? static_cast<uint64_t>(opened.st_size) : 0;
  if (size > 0) {
    DescriptorTarget target(fd.get());
    if (!OverwritePasses(target, size)) {
      // errno is read before Close and chmod can change it; EIO when the failure set none.
      const int error = errno != 0 ? errno : EIO;
      fd.Close();
      restore();
      return failed(error);
    }
  }
  // A failed close counts as a failure too, and the overwritten file then stays at this path.
  if (!fd.Close() || ::unlink(path.c_str()) != 0) {
    const int error = errno;
    restore();
    return failed(error);
  }
  return {WipeOutcome::Kind::Wiped, 0};
}

WipeOutcome WipeFileReporting(const std::filesystem::path& path) {
  CFileWiper wiper;
  return wiper.Wipe(path);
}

// Removed holds for Unlinked as well as Wiped.
bool WipeFile(const std::filesystem::path& path) { return WipeFileReporting(path).Removed(); }

}  // namespace sorvane
