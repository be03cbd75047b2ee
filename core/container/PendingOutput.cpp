#include "core/container/PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/RandomSource.h"

namespace sorvane {

namespace {

std::string RandomSuffix() {
  static const char kDigits[] = "0123456789abcdef";
  uint8_t bytes[6];
  CurrentRandom().Fill(bytes, sizeof bytes);
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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
TemporarySlot g_temporaries[16];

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

CPendingOutput::~CPendingOutput() { Discard(); }

bool CPendingOutput::Create(const std::filesystem::path& target) {
  Discard();
  failed_ = false;
  target_ = target;
  const std::filesystem::path folder = target.parent_path();
  const std::string name = target.filename().string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate = folder / ("." + name + ".sorvane-" + RandomSuffix());
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      ::close(fd);
      ::unlink(candidate.c_str());
      return false;
    }
    temporary_ = candidate;
    registration_ = RegisterTemporary(temporary_);
    writebackFrom_ = 0;
    return true;
  }
  return false;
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
  if (stream_ == nullptr) return !failed_ && !temporary_.empty();
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  ok = ::fsync(::fileno(stream_)) == 0 && ok;
  ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (!ok) failed_ = true;
  return ok;
}

bool CPendingOutput::Commit() {
  if (temporary_.empty()) return false;
  bool ok = CloseStream();
  if (ok) {
    // The history writer may have reopened the file; make sure its data is on the disk too.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
  }
  if (ok) ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    Discard();
    return false;
  }
  UnregisterTemporary(registration_);
  registration_ = -1;
  temporary_.clear();
  SyncFolder(target_.parent_path());
  return true;
}

void CPendingOutput::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  UnregisterTemporary(registration_);
  registration_ = -1;
}

}  // namespace sorvane
