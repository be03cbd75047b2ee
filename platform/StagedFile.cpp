/*
 * Writes a whole file to a randomly named hidden temporary beside the target, flushes it and gives
 * it its final permissions. Only on Commit is it renamed over the target, after which the folder
 * is flushed. Stage must come before Commit. Discard runs on every failure and in the destructor:
 * it removes an uncommitted temporary, zeroing its bytes first for a secret stage.
 * ReplaceFileWhole joins the two steps for a single file.
 */
#include "platform/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/RandomSource.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

bool WriteFully(int fd, const uint8_t* data, size_t size) {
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

fs::path FolderOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  // A bare file name has an empty parent; "." makes both the temporary and the folder sync use the
  // current folder.
  return folder.empty() ? fs::path(".") : folder;
}

void SyncFolder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Flushing the folder makes the rename durable. A folder that cannot be opened or synced is
  // passed over, since the rename has already happened.
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

int FinalMode(FileAccess access, const fs::path& target) {
  switch (access) {
    case FileAccess::Private:
      return S_IRUSR | S_IWUSR;
    case FileAccess::PrivateReadOnly:
      return S_IRUSR;
    case FileAccess::KeepExisting: {
      struct stat st {};
      // Only a regular target lends its mode. A missing target, a folder or a failed stat falls
      // back to 0600. The 07777 mask drops the file-type bits.
      if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return static_cast<int>(st.st_mode & 07777);
      }
      return S_IRUSR | S_IWUSR;
    }
    case FileAccess::Shared:
      // -1 makes Stage skip fchmod, so the file keeps the 0666-less-umask mode it was created
      // with.
      return -1;
  }
  return S_IRUSR | S_IWUSR;
}

CStagedFile::~CStagedFile() { Discard(); }

int CStagedFile::CreateTemporary(const fs::path& target) {
  // Shared files get the folder's usual mode from the kernel (0666 less the umask); every other
  // file starts private and gets its final mode once written.
  const mode_t createMode = access_ == FileAccess::Shared ? 0666 : (S_IRUSR | S_IWUSR);
  const fs::path folder = FolderOf(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[24];
    // Eight hex digits of a random value, so for target "a/keys" the candidate is "a/.keys.tmp-"
    // followed by them. O_EXCL with O_NOFOLLOW refuses an existing name or link. Only EEXIST leads
    // to another try, up to 16 in all.
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", CurrentRandom().NextU32());
    const fs::path candidate = folder / ("." + target.filename().string() + suffix);
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
    if (fd >= 0) {
      temp_ = candidate;
      return fd;
    }
    if (errno != EEXIST) {
      error_ = candidate.string() + ": " + std::strerror(errno);
      return -1;
    }
  }
  // All 16 names were taken; this is reported as EEXIST against the target.
  error_ = target.string() + ": " + std::strerror(EEXIST);
  return -1;
}

bool CStagedFile::Stage(const fs::path& target, const uint8_t* data, size_t size) {
  Discard();
  error_.clear();
  target_ = target;
  if (!target.has_filename()) {
    error_ = target.string() + ": " + std::strerror(EISDIR);
    return false;
  }
  FileDescriptor fd(CreateTemporary(target));
  if (fd.get() < 0) return false;
  // Recorded before writing, so that when a write fails Discard still zeroes the full length of a
  // secret stage.
  size_ = size;
  auto fail = [&](int code) {
    error_ = target.string() + ": " + std::strerror(code);
    // The descriptor is closed, with its close result ignored, before Discard reopens and unlinks
    // the temporary.
    fd.Close();
    Discard();
    return false;
  };
  if (!WriteFully(fd.get(), data, size)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  const int mode = FinalMode(access_, target);
  // The mode is set through the open descriptor once the bytes are flushed, so a read-only mode
  // such as 0400 comes after every write.
  if (mode >= 0 && ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return fail(errno);
  // A failed close can mean lost data, so it fails the stage too.
  if (!fd.Close()) return fail(errno);
  return true;
}

bool CStagedFile::Commit() {
  if (temp_.empty()) {
    error_ = target_.string() + ": nothing staged";
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = target_.string() + ": " + std::strerror(errno);
    // The temporary is removed, and the target is left as the failed rename found it.
    Discard();
    return false;
  }
  temp_.clear();
  size_ = 0;
  SyncFolder(FolderOf(target_));
  return true;
}

void CStagedFile::Discard() {
  if (temp_.empty()) return;
  if (secret_ && size_ > 0) {
    // The file may be read-only by now: write permission is given back for the overwrite.
    ::chmod(temp_.c_str(), S_IRUSR | S_IWUSR);
    FileDescriptor fd(::open(temp_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() >= 0) {
      // Zeros of the recorded length overwrite the data in place. A failure to open or write skips
      // the overwrite, and the file is unlinked all the same.
      const std::vector<uint8_t> zeros(static_cast<size_t>(size_), 0);
      if (WriteFully(fd.get(), zeros.data(), zeros.size())) ::fsync(fd.get());
    }
  }
  ::unlink(temp_.c_str());
  temp_.clear();
  size_ = 0;
}

bool ReplaceFileWhole(const fs::path& target, const uint8_t* data, size_t size, FileAccess access,
                      std::string* error) {
  CStagedFile file(access);
  // Commit runs only after a successful Stage; the destructor discards anything left staged.
  const bool ok = file.Stage(target, data, size) && file.Commit();
  if (!ok && error != nullptr) *error = file.Error();
  return ok;
}

}  // namespace sorvane
