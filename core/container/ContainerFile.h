#pragma once
// CContainerFile: one open container file with positioned, 64-bit reads and writes. Only
// regular files are opened (a pipe or device named like a container would block or never
// end). The underlying stream is available for the cipher's file operations.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace sorvane {

class CContainerFile {
 public:
  enum class Mode { Read, ReadWrite };

  CContainerFile() = default;
  ~CContainerFile();
  CContainerFile(const CContainerFile&) = delete;
  CContainerFile& operator=(const CContainerFile&) = delete;

  // Opens an existing regular file; false (errno telling why) when it cannot be opened or is not
  // a regular file.
  bool Open(const std::filesystem::path& path, Mode mode);
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }
  const std::filesystem::path& Path() const { return path_; }

  // Current size of the file in bytes (0 when nothing is open or the size cannot be taken).
  uint64_t Size();
  // Reads exactly size bytes at offset; false when the file holds fewer or cannot be read.
  bool ReadAt(uint64_t offset, uint8_t* out, size_t size);
  // The system's cause (errno) of the last read that failed because the file could not be read
  // (an I/O error, not its end); 0 when no read failed that way since the file was opened.
  int ReadError() const { return readError_; }
  // Writes size bytes at offset (the file grows when offset + size lies beyond its end).
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t size);
  // Cuts or extends the file to size bytes.
  bool Truncate(uint64_t size);
  // Pushes buffered writes to the operating system and to the disk.
  bool Sync();

  std::FILE* Stream() { return stream_; }

 private:
  bool SeekTo(uint64_t offset);

  std::FILE* stream_ = nullptr;
  std::filesystem::path path_;
  int readError_ = 0;
};

}  // namespace sorvane
