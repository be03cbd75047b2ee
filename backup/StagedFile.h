#pragma once
// CStagedFile: a file written next to its final place and renamed into it only when the
// caller commits, so that a reader sees either the old file or the complete new one and a
// failure leaves the old file untouched. Several staged files can be prepared first and
// committed together once all of them were written.
//
// The new file is private to the user and read-only (no write permission), as key files are
// kept. An uncommitted stage is overwritten with zeros and removed when the object goes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sorvane {

class CStagedFile {
 public:
  CStagedFile() = default;
  ~CStagedFile();
  CStagedFile(const CStagedFile&) = delete;
  CStagedFile& operator=(const CStagedFile&) = delete;

  // Writes size bytes to a new temporary file in target's folder and makes them durable.
  // Returns false (nothing left behind, error set to the system text) when that fails. A stage
  // already held is discarded first.
  bool Stage(const std::filesystem::path& target, const uint8_t* data, size_t size);
  // Renames the staged file over the target (an existing target, even a read-only one, is
  // replaced) and makes the rename durable. False, with the stage discarded, when it fails.
  bool Commit();
  // Overwrites and removes the staged file, if any.
  void Discard();

  bool IsStaged() const { return !temp_.empty(); }
  const std::filesystem::path& Target() const { return target_; }
  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  uint64_t size_ = 0;
  std::string error_;
};

}  // namespace sorvane
