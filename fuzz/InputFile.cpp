/*
 * Gives the fuzz targets files to work with: InputFile copies the bytes into an anonymous
 * in-memory file named by its descriptor path, ScratchFolder makes a unique folder and removes it
 * whole when it goes, and FileBytes reads a file back.
 */
#include "fuzz/InputFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace sorvane::fuzz {

InputFile::InputFile(const uint8_t* data, size_t size) {
  fd_ = ::memfd_create("sorvane-fuzz", MFD_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  size_t done = 0;
  // write may take fewer bytes than asked; the loop resumes there, and zero or an error throws.
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n <= 0) throw std::runtime_error("writing the fuzz input failed");
    done += static_cast<size_t>(n);
  }
  // The path stays valid only while fd_ is open, so the object must outlive every reader of
  // Path().
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

ScratchFolder::ScratchFolder() {
  // Memory-backed where the system has it: fuzzers write there millions of times.
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "sorvane-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sorvane::fuzz
