#include "core/container/PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

}  // namespace

CPendingOutput::~CPendingOutput() { Discard(); }

bool CPendingOutput::Create(const std::filesystem::path& target) {
  Discard();
  failed_ = false;
  target_ = target;
  const std::filesystem::path folder = target.parent_path();
  const std::string name = target.filename().string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate = folder / ("." + name + ".sorvane-" + RandomSuffix());
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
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
    return true;
  }
  return false;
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
}

}  // namespace sorvane
