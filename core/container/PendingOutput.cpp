#include "core/container/PendingOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/container/CommitBatch.h"
#include "platform/FileDescriptor.h"
#include "platform/RandomSource.h"

namespace sorvane {

namespace {

constexpr char kShortPrefix[] = ".sv-";
constexpr size_t kSuffixDigits = 12;
// The name the staged files of earlier versions had: "." + target name + this + 12 hex digits.
constexpr char kLongInfix[] = ".sorvane-";

std::string RandomSuffix() {
  static const char kDigits[] = "0123456789abcdef";
  uint8_t bytes[kSuffixDigits / 2];
  CurrentRandom().Fill(bytes, sizeof bytes);
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

bool IsHexSuffix(const std::string& text) {
  if (text.size() != kSuffixDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Names this class gives staged files, now (".sv-" + 12 hex digits) and in earlier versions.
bool IsStagedName(const std::string& name) {
  const size_t prefix = sizeof kShortPrefix - 1;
  if (name.size() == prefix + kSuffixDigits && name.compare(0, prefix, kShortPrefix) == 0)
    return IsHexSuffix(name.substr(prefix));
  const size_t infix = sizeof kLongInfix - 1;
  if (name.size() < 2 + infix + kSuffixDigits || name[0] != '.') return false;
  const size_t at = name.size() - kSuffixDigits - infix;
  return name.compare(at, infix, kLongInfix) == 0 && IsHexSuffix(name.substr(at + infix));
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The temporary files of the process, for RemoveAllTemporaryFiles. A signal handler reads the
// list, so it is a fixed array: a writer claims a slot, fills in the path and then marks it
// ready; only ready slots are read.
struct TemporarySlot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> ready{false};
  char path[4096];
};
static_assert(std::atomic<bool>::is_always_lock_free, "the list is read in signal handlers");
// Enough for the named staged files of two whole batches (one held, one being committed in the
// background: CCommitBatch) and the few written meanwhile. Slots never used stay untouched
// zero pages.
TemporarySlot g_temporaries[2 * CCommitBatch::kMaxFiles + 16];

std::atomic<bool> g_useUnnamed{true};

int RegisterTemporary(const std::filesystem::path& file) {
  const std::string& text = file.native();
  if (text.size() >= sizeof(TemporarySlot::path)) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_temporaries)); ++i) {
    TemporarySlot& slot = g_temporaries[i];
    bool expected = false;
    if (!slot.claimed.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot.path, text.c_str(), text.size() + 1);
    slot.ready.store(true, std::memory_order_release);
    return i;
  }
  return -1;  // all slots taken: the file is still removed by Discard, only not on a signal
}

void UnregisterTemporary(int index) {
  if (index < 0) return;
  g_temporaries[index].ready.store(false, std::memory_order_release);
  g_temporaries[index].claimed.store(false, std::memory_order_release);
}

}  // namespace

void CPendingOutput::RemoveAllTemporaryFiles() {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.ready.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
}

int CPendingOutput::RemoveLeftovers(const std::filesystem::path& folder, std::time_t startedAt) {
  const int dirFd =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsStagedName(name)) continue;
    FileDescriptor fd(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) continue;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_mtime >= startedAt)
      continue;
    // A run still writing the file holds its lock.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat now {};
    if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev)
      continue;
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool CPendingOutput::UseUnnamedFiles(bool use) { return g_useUnnamed.exchange(use); }

CPendingOutput::~CPendingOutput() { Discard(); }

bool CPendingOutput::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

bool CPendingOutput::Create(const std::filesystem::path& target, FileAccess access) {
  Discard();
  error_ = 0;
  target_ = target;
  access_ = access;
  if (!target.has_filename()) return Fail(EISDIR);
  // Only the owner may read the staged file; the final mode is given at commit. A file that will
  // be shared gets the usual mode of the folder from the kernel (the umask applies).
  const unsigned mode = access == FileAccess::Shared ? 0666u : (S_IRUSR | S_IWUSR);
  const std::filesystem::path folder = FolderOf(target);
  if (g_useUnnamed.load() && CreateUnnamed(folder, mode)) return true;
  if (error_ != 0) return false;
  return CreateNamed(folder, mode);
}

bool CPendingOutput::CreateUnnamed(const std::filesystem::path& folder, unsigned mode) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    const int code = errno;
    // The file system (or the kernel) cannot make unnamed files: a named one will do.
    if (code == EOPNOTSUPP || code == EISDIR || code == EINVAL) return false;
    return Fail(code);
  }
  // The file is reopened and linked through /proc; without it an unnamed file is of no use.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::access(proc.c_str(), F_OK) != 0) {
    ::close(fd);
    return false;
  }
  anchor_ = ::dup(fd);
  stream_ = anchor_ >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (stream_ == nullptr) {
    const int code = errno;
    ::close(fd);
    Forget();
    return Fail(code);
  }
  temporary_ = "/proc/self/fd/" + std::to_string(anchor_);
  unnamed_ = true;
  writebackFrom_ = 0;
  return true;
}

bool CPendingOutput::CreateNamed(const std::filesystem::path& folder, unsigned mode) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate = folder / (kShortPrefix + RandomSuffix());
    const int fd = ::open(candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    // The lock tells RemoveLeftovers of other runs that this file is still being written.
    ::flock(fd, LOCK_EX | LOCK_NB);
    temporary_ = candidate;
    registration_ = RegisterTemporary(temporary_);
    anchor_ = ::dup(fd);
    stream_ = anchor_ >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (stream_ == nullptr) {
      const int code = errno;
      ::close(fd);
      Discard();
      return Fail(code);
    }
    unnamed_ = false;
    writebackFrom_ = 0;
    return true;
  }
  return Fail(EEXIST);
}

void CPendingOutput::StartWriteback() {
  if (stream_ == nullptr) return;
  const int fd = ::fileno(stream_);
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || static_cast<uint64_t>(position) <= writebackFrom_) return;
  ::sync_file_range(fd, static_cast<off_t>(writebackFrom_),
                    position - static_cast<off_t>(writebackFrom_), SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = static_cast<uint64_t>(position);
}

bool CPendingOutput::CloseStream() {
  if (stream_ == nullptr) return error_ == 0 && anchor_ >= 0;
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!ok) Fail(errno);
  if (std::fclose(stream_) != 0) ok = Fail(errno);
  stream_ = nullptr;
  return ok && error_ == 0;
}

bool CPendingOutput::SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

uint64_t CPendingOutput::Size() const {
  struct stat st {};
  if (anchor_ < 0 || ::fstat(anchor_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool CPendingOutput::SyncFileSystem() const {
  if (anchor_ < 0) {
    errno = EBADF;
    return false;
  }
  return ::syncfs(anchor_) == 0;
}

uint64_t CPendingOutput::Device() const {
  struct stat st {};
  if (anchor_ < 0 || ::fstat(anchor_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_dev);
}

bool CPendingOutput::Seal() {
  if (anchor_ < 0) return Fail(EBADF);
  bool ok = CloseStream();
  const int mode = FinalMode(access_, target_);
  if (ok && mode >= 0 && ::fchmod(anchor_, static_cast<mode_t>(mode)) != 0) ok = Fail(errno);
  // A writer may have reopened the file by path since: the whole file is written out.
  if (ok) ::sync_file_range(anchor_, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (!ok) {
    Discard();
    return false;
  }
  // The short name an unnamed file is linked under is drawn here, so that Place needs no random
  // source (it may run on another thread).
  if (unnamed_) linkSuffix_ = RandomSuffix();
  return true;
}

bool CPendingOutput::MakeDurable() {
  if (anchor_ < 0) return Fail(EBADF);
  if (::fsync(anchor_) == 0) return true;
  Fail(errno);
  Discard();
  return false;
}

bool CPendingOutput::Place() {
  if (anchor_ < 0) return Fail(EBADF);
  bool ok = true;
  const std::filesystem::path folder = FolderOf(target_);
  if (unnamed_) {
    // A link cannot replace a file: the staged file gets a short name first, renamed below. On a
    // clash the last digit of the drawn name is tried with every other value.
    static const char kDigits[] = "0123456789abcdef";
    ok = false;
    std::string suffix = linkSuffix_.size() == kSuffixDigits ? linkSuffix_ : RandomSuffix();
    const size_t last = std::string(kDigits).find(suffix.back());
    for (size_t attempt = 0; attempt < 16; ++attempt) {
      suffix.back() = kDigits[(last + attempt) % 16];
      const std::filesystem::path candidate = folder / (kShortPrefix + suffix);
      if (::linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        temporary_ = candidate;
        unnamed_ = false;
        registration_ = RegisterTemporary(temporary_);
        ok = true;
        break;
      }
      if (errno != EEXIST) {
        Fail(errno);
        break;
      }
    }
    if (!ok) Fail(EEXIST);
  }
  if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) ok = Fail(errno);
  if (!ok) {
    Discard();
    return false;
  }
  UnregisterTemporary(registration_);
  registration_ = -1;
  temporary_.clear();
  Forget();
  return true;
}

bool CPendingOutput::Commit() {
  if (!Seal() || !MakeDurable() || !Place()) return false;
  SyncFolder(FolderOf(target_));
  return true;
}

void CPendingOutput::Forget() {
  if (anchor_ >= 0) ::close(anchor_);
  anchor_ = -1;
  unnamed_ = false;
}

void CPendingOutput::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty() && !unnamed_) ::unlink(temporary_.c_str());
  temporary_.clear();
  UnregisterTemporary(registration_);
  registration_ = -1;
  Forget();  // an unnamed file goes with its last descriptor
}

}  // namespace sorvane
