/*
 * Writes the data to a freshly created, randomly named file beside the target and flushes it. It
 * optionally strips write permission, then renames the file over the target, and removes it on any
 * failure.
 */
#include "qr/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/RandomSource.h"

namespace sorvane {
namespace {

// Loops because write may take only part of the data or be interrupted.
bool WriteAllTo(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileReplacing(const std::filesystem::path& path, const uint8_t* data, size_t size, bool readOnly) {
  if (path.empty() || !path.has_filename()) return false;
  // A name beside the target, so that the rename stays within one file system.
  int fd = -1;
  std::filesystem::path temp;
  // O_EXCL fails on an existing name; only that case retries with a new random suffix, up to 16
  // times.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", CurrentRandom().NextU32());
    temp = path;
    temp += suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  // Flushes before the rename, so the target name never points at unwritten data.
  bool ok = WriteAllTo(fd, data, size) && ::fsync(fd) == 0;
  if (ok && readOnly) {
    struct stat st {};
    ok = ::fstat(fd, &st) == 0 && ::fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  }
  // Always closes the file; a close error also fails the write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace sorvane
