#pragma once
// Secure deletion: a file is overwritten ten times, each pass with one byte value over its
// whole length and pushed to the disk before the next pass, and then removed. Used for
// plaintexts after encryption, expired containers, outdated key files and the erase command.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace sorvane {

// What a wipe did. A file with other hard links is only unlinked: overwriting it would destroy
// the data under its other names, which the user did not ask to delete.
struct WipeOutcome {
  enum class Kind {
    Wiped,     // overwritten and removed
    Unlinked,  // removed without overwriting: the data lives on under another hard link
    Failed,    // nothing removed; error holds the system's cause (errno)
  };
  Kind kind = Kind::Failed;
  int error = 0;
  bool Removed() const { return kind != Kind::Failed; }
};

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
  // A file that could not be removed afterwards (its folder is read-only, or sticky and not
  // ours) is refused before the first pass, so it is never left half overwritten. A file with
  // more than one hard link is unlinked without overwriting. A file of 0 bytes is just
  // removed.
  WipeOutcome Wipe(const std::filesystem::path& path);

  // The pass loop alone: kPassCount passes over size bytes (64-bit) in chunks of the chunk
  // size, each with one byte value rand % 255 (0..254) from the program's random source,
  // synced after each pass. False at the first failed write or sync.
  bool OverwritePasses(IWipeTarget& target, uint64_t size);

 private:
  size_t chunkSize_ = kChunkSize;
  PassObserver observer_;
};

// Wipe with the default settings. Callers report a failure with the WipeFailed text and the
// path, and a file that was only unlinked with the WipeUnlinkedOnly text.
WipeOutcome WipeFileReporting(const std::filesystem::path& path);
// The same where only success matters: true when the file is gone from this path.
bool WipeFile(const std::filesystem::path& path);

}  // namespace sorvane
