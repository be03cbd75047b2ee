/*
 * Answers questions about one file with direct system calls, turning any failure into a fixed
 * default answer instead of an error. The use probe opens the file without blocking and tries a
 * read lease. The optical test compares the statfs type. The read-only attribute maps onto the
 * write permission bits.
 */
#include "platform/FileProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

namespace sorvane {

FileUse ProbeFileUse(const std::filesystem::path& file) {
  // Non-blocking, so that a FIFO named like a file does not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return FileUse::CannotTell;
  struct stat st {};
  // Leases exist only for regular files, so a folder, device or FIFO is CannotTell before any
  // lease attempt.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileUse::CannotTell;
  }
  FileUse use = FileUse::Free;
  // A granted lease is handed back at once. Only a refusal with EAGAIN or EBUSY, given while a
  // writer holds the file, counts as HeldOpen.
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN || errno == EBUSY) {
    use = FileUse::HeldOpen;
  } else {
    use = FileUse::CannotTell;  // EACCES (not the owner), EINVAL (no leases here), ...
  }
  ::close(fd);
  return use;
}

bool IsHeldOpenByOtherProgram(const std::filesystem::path& file) {
  return ProbeFileUse(file) == FileUse::HeldOpen;
}

bool IsOpticalFileSystemType(long type) {
  return type == kIso9660FileSystem || type == kUdfFileSystem;
}

bool IsOnOpticalMedium(const std::filesystem::path& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  return IsOpticalFileSystemType(static_cast<long>(fs.f_type));
}

bool IsReadOnly(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  // Any single write bit for owner, group or others makes the file writable: 0444 is read-only,
  // 0644 is not.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SetReadOnlyAttribute(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  // Masking with 07777 keeps the setuid, setgid and sticky bits and drops the file-type bits of
  // st_mode; 0644 becomes 0444.
  return ::chmod(file.c_str(),
                 st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) & 07777) == 0;
}

bool ClearReadOnlyAttribute(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  // Only the owner write bit is added and group and others stay as they were, so 0444 becomes
  // 0644.
  return ::chmod(file.c_str(), (st.st_mode | S_IWUSR) & 07777) == 0;
}

bool IsHiddenName(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // An empty file name, as for a path ending in a separator, is never hidden; "." and ".." count
  // as hidden.
  return !name.empty() && name[0] == '.';
}

}  // namespace sorvane
