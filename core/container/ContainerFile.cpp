/*
 * Wraps a stdio stream opened over a descriptor. Open checks with fstat that the target is a
 * regular file before fdopen. Positioned reads and writes seek first, then use fread or fwrite.
 * Size, Truncate and Sync flush the stream first so the descriptor sees buffered writes. ReadAt
 * keeps the errno of a genuine I/O error in readError_.
 */
#include "core/container/ContainerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace sorvane {

CContainerFile::~CContainerFile() { Close(); }

bool CContainerFile::Open(const std::filesystem::path& path, Mode mode) {
  // Closing first means a reopened object never keeps its previous stream; readError_ is reset
  // only when the new open succeeds.
  Close();
  const int access = mode == Mode::Read ? O_RDONLY : O_RDWR;
  // Non-blocking for the open only, so that a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    // errno tells the caller why: a folder, or something else that is no file.
    const int error = !statted ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    ::close(fd);
    // Restores the saved cause, since close may overwrite errno.
    errno = error;
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK is cleared after the open so later reads block normally.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  stream_ = ::fdopen(fd, mode == Mode::Read ? "rb" : "r+b");
  if (stream_ == nullptr) {
    ::close(fd);
    return false;
  }
  path_ = path;
  readError_ = 0;
  return true;
}

void CContainerFile::Close() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  path_.clear();
}

uint64_t CContainerFile::Size() {
  if (stream_ == nullptr) return 0;
  // Flushing makes st_size include bytes still held in the stream buffer.
  std::fflush(stream_);
  struct stat st {};
  if (::fstat(::fileno(stream_), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool CContainerFile::SeekTo(uint64_t offset) {
  if (stream_ == nullptr) return false;
  // Offsets beyond off_t's range are refused rather than turned negative.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool CContainerFile::ReadAt(uint64_t offset, uint8_t* out, size_t size) {
  // Clearing errno lets a short read at end of file, which sets no error flag, leave readError_
  // untouched; EIO stands in when the flag is set but errno is zero.
  errno = 0;
  if (SeekTo(offset) && std::fread(out, 1, size, stream_) == size) return true;
  if (stream_ != nullptr && std::ferror(stream_) != 0) {
    readError_ = errno != 0 ? errno : EIO;
    std::clearerr(stream_);
  }
  return false;
}

bool CContainerFile::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
  if (!SeekTo(offset)) return false;
  if (std::fwrite(data, 1, size, stream_) != size) return false;
  // The flush makes a write error show up here instead of at a later call.
  return std::fflush(stream_) == 0;
}

bool CContainerFile::Truncate(uint64_t size) {
  if (stream_ == nullptr) return false;
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  if (std::fflush(stream_) != 0) return false;
  return ::ftruncate(::fileno(stream_), static_cast<off_t>(size)) == 0;
}

bool CContainerFile::Sync() {
  if (stream_ == nullptr) return false;
  if (std::fflush(stream_) != 0) return false;
  // fdatasync pushes the data itself to the disk; this runs only after the stream's buffer has
  // been emptied.
  return ::fdatasync(::fileno(stream_)) == 0;
}

}  // namespace sorvane
