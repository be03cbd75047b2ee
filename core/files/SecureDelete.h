#pragma once
// Secure deletion: a file is overwritten ten times, each pass with one byte value over its
// whole length and pushed to the disk before the next pass, and then removed. Used for
// plaintexts after encryption, expired containers, outdated key files and the erase command.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace sorvane {

// Where the overwrite passes go. The file wiper writes to a file descriptor; tests can count.
class IWipeTarget {
 public:
  virtual ~IWipeTarget() = default;
  virtual bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) = 0;
  // Makes the pass durable (write-through).
  virtual bool Sync() = 0;
};

class CFileWiper {
 public:
  static constexpr int kPassCount = 10;
  static constexpr size_t kChunkSize = 1024000;

  // Called after each pass has reached the disk, with the pass number (0-9) and its byte.
  using PassObserver = std::function<void(int pass, uint8_t value)>;

  CFileWiper() = default;
  // A smaller chunk lets tests see several chunks per pass without large files.
  void SetChunkSize(size_t chunkSize) { chunkSize_ = chunkSize == 0 ? 1 : chunkSize; }
  void SetPassObserver(PassObserver observer) { observer_ = std::move(observer); }

  // Overwrites and removes a regular file. A read-only file is made writable first (and gets
  // its permissions back if the wipe fails). Symbolic links and anything that is not a regular
  // file are refused, so a link never leads the wipe to overwrite a file it does not remove.
  // True when the file was overwritten and removed; a file of 0 bytes is just removed.
  bool Wipe(const std::filesystem::path& path);

  // The pass loop alone: kPassCount passes over size bytes (64-bit) in chunks of the chunk
  // size, each with one byte value rand % 255 (0..254) from the program's random source,
  // synced after each pass. False at the first failed write or sync.
  bool OverwritePasses(IWipeTarget& target, uint64_t size);

 private:
  size_t chunkSize_ = kChunkSize;
  PassObserver observer_;
};

// Wipe with the default settings. Returns 1-for-success as a bool; callers show
// "%s の削除に失敗しました" with the path on false.
bool WipeFile(const std::filesystem::path& path);

}  // namespace sorvane
