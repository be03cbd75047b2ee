#pragma once
// InputFile: fuzz bytes as a file the path-based readers can open, kept in memory (memfd), so
// that a fuzzer's millions of inputs never touch the disk. Also reads back what a writer wrote
// to a path of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sorvane::fuzz {

class InputFile {
 public:
  InputFile(const uint8_t* data, size_t size);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // "/proc/self/fd/N": opens the same in-memory file.
  const std::filesystem::path& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// A private folder for what writers produce (in /dev/shm where there is one), removed with its
// contents when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::filesystem::path& file);

}  // namespace sorvane::fuzz
