#pragma once
// CStagedFile: a whole file written next to its final place and renamed into it only when the
// caller commits, so that a reader sees either the old file or the complete new one, and a
// failure (or a crash) leaves the old file untouched. Several staged files can be prepared first
// and committed together once all of them were written. The bytes are on the disk before the
// rename, and the rename is made durable too.
//
// ReplaceFileWhole stages and commits in one call, for the many small files (settings, lists,
// keys, images) that are always written whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sorvane {

// Permissions of the new file.
enum class FileAccess {
  Private,          // owner read and write (0600)
  PrivateReadOnly,  // owner read only (0400), as key files are kept
  KeepExisting,     // those of the file it replaces; Private for a new file
  Shared,           // what a new file gets in that folder (0666 less the umask)
};

// The permission bits a file written for target with access ends with: those of the regular
// file it replaces (KeepExisting; private when there is none), fixed ones, or -1 to keep what
// the file was created with (Shared).
int FinalMode(FileAccess access, const std::filesystem::path& target);

class CStagedFile {
 public:
  // secret: the staged bytes are overwritten with zeros before an uncommitted stage is removed.
  explicit CStagedFile(FileAccess access = FileAccess::Private, bool secret = false)
      : access_(access), secret_(secret) {}
  ~CStagedFile();
  CStagedFile(const CStagedFile&) = delete;
  CStagedFile& operator=(const CStagedFile&) = delete;

  // Writes size bytes to a new hidden temporary file in target's folder and makes them durable.
  // Returns false (nothing left behind, Error() set to the system text) when that fails. A
  // stage already held is discarded first.
  bool Stage(const std::filesystem::path& target, const uint8_t* data, size_t size);
  // Renames the staged file over the target (an existing target, even a read-only one, is
  // replaced). False, with the stage discarded, when it fails.
  bool Commit();
  // Removes the staged file, if any (overwritten first when secret).
  void Discard();

  bool IsStaged() const { return !temp_.empty(); }
  const std::filesystem::path& Target() const { return target_; }
  const std::string& Error() const { return error_; }

 private:
  int CreateTemporary(const std::filesystem::path& target);

  FileAccess access_;
  bool secret_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  uint64_t size_ = 0;
  std::string error_;
};

// Replaces target with size bytes through a staged file. False when that fails; then target is
// as it was, no temporary file is left, and error (when given) gets the system text.
bool ReplaceFileWhole(const std::filesystem::path& target, const uint8_t* data, size_t size,
                      FileAccess access, std::string* error = nullptr);

}  // namespace sorvane
