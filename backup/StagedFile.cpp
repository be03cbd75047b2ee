/*
 * Implements CStagedFile with POSIX calls. Stage writes the bytes to a mkstemp file beside the
 * target, flushes them and makes the file owner-read-only. Commit renames it over the target and
 * syncs the folder so the rename lasts, and Discard zeroes and unlinks whatever is still staged. A
 * non-empty temp_ is the only sign that a stage is held, and size_ tells Discard how many bytes to
 * overwrite.
 */
#include "backup/StagedFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sorvane {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // fd_ becomes -1 before close, so a second Close or the destructor does nothing; closing nothing
  // counts as success.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteFully(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves past the bytes written and loops for the rest.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  // A bare file name has an empty parent; "." keeps mkstemp and the folder sync in the current
  // directory.
  return folder.empty() ? std::filesystem::path(".") : folder;
}

void SyncFolder(const std::filesystem::path& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Best effort: Commit's result does not depend on this sync.
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

CStagedFile::~CStagedFile() { Discard(); }

bool CStagedFile::Stage(const std::filesystem::path& target, const uint8_t* data, size_t size) {
  // A stage already held is zeroed and removed before target_ changes.
  Discard();
  error_.clear();
  target_ = target;
  // For target /keys/a.vbky the pattern is /keys/.a.vbky.tmp-XXXXXX; mkstemp rewrites the Xs in
  // place, so pattern must be a writable string.
  std::string pattern =
      (FolderOf(target) / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp creates the file with mode 0600 and O_EXCL.
  Descriptor fd(::mkstemp(pattern.data()));
  if (fd.get() < 0) {
    error_ = pattern + ": " + std::strerror(errno);
    return false;
  }
  temp_ = pattern;
  size_ = size;
  // temp_ and size_ are already set, so Discard finds the file; the descriptor is closed first so
  // Discard reopens the file for the overwrite.
  auto fail = [&](int code) {
    error_ = target.string() + ": " + std::strerror(code);
    fd.Close();
    Discard();
    return false;
  };
  if (!WriteFully(fd.get(), data, size)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  // Read-only from the start: the owner may read it, nobody may write it.
  if (::fchmod(fd.get(), S_IRUSR) != 0) return fail(errno);
  // close can report a deferred write error, so its result is checked too.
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
    // A failed rename leaves the target unchanged and zeroes and removes the stage.
    Discard();
    return false;
  }
  temp_.clear();
  SyncFolder(FolderOf(target_));
  return true;
}

void CStagedFile::Discard() {
  if (temp_.empty()) return;
  // The staged bytes are half of a secret: overwrite them before the name goes. The file is
  // read-only by now, so write permission is given back for the overwrite.
  ::chmod(temp_.c_str(), S_IRUSR | S_IWUSR);
  // With O_NOFOLLOW a link in place of the name is not opened, and only the unlink runs.
  Descriptor fd(::open(temp_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() >= 0 && size_ > 0) {
    const std::vector<uint8_t> zeros(static_cast<size_t>(size_), 0);
    if (WriteFully(fd.get(), zeros.data(), zeros.size())) ::fsync(fd.get());
  }
  fd.Close();
  ::unlink(temp_.c_str());
  temp_.clear();
  size_ = 0;
}

}  // namespace sorvane
