#pragma once
// CPendingOutput: a file that the jobs write in its final folder and put in place only when it
// is complete. Until Commit the final path is untouched: a failure, a refusal halfway or a crash
// leaves neither a half-written container or plaintext nor a lost older file of that name.
//
// Where the file system allows it the staged file has no name at all (O_TMPFILE): a run that is
// killed leaves nothing behind, and the length of the final name does not matter. Elsewhere it
// gets a short hidden name (".sv-" and 12 hex digits) and is locked (flock) while it is written;
// RemoveLeftovers removes such files that a killed run left. Commit pushes the data to the disk,
// gives the file its final permissions, links it under a short hidden name and renames that over
// the target, so the target is replaced in one step.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/StagedFile.h"

namespace sorvane {

class CPendingOutput {
 public:
  CPendingOutput() = default;
  ~CPendingOutput();
  CPendingOutput(const CPendingOutput&) = delete;
  CPendingOutput& operator=(const CPendingOutput&) = delete;

  // Creates a new, empty staged file for target and opens it for writing. access: the
  // permissions the file gets when it is committed (Shared: 0666 less the umask; Private: 0600;
  // KeepExisting: those of the file it replaces, 0600 for a new one); until then only the owner
  // may read it. False (Error() set) when it cannot.
  bool Create(const std::filesystem::path& target, FileAccess access = FileAccess::Shared);

  std::FILE* Stream() { return stream_; }
  // A path through which the staged file can be opened again while it is pending (for writers
  // that append to it by path). Not a name in the target's folder when the file has none.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& Target() const { return target_; }
  // Whether the staged file has no name in the folder.
  bool Unnamed() const { return unnamed_; }
  // The errno value of the first failure (0 when there was none).
  int Error() const { return error_; }

  // Asks the system to start writing what the stream has written so far to the disk, without
  // waiting for it, so that the flush before the rename has little left to do.
  void StartWriteback();
  // Flushes and closes the stream; the staged file stays for further work by TemporaryPath
  // (Commit pushes it to the disk). False when a write failed at any time.
  bool CloseStream();
  // Seal, MakeDurable and Place, then makes the new entry of the target's folder durable. False
  // (and the staged file removed) on failure.
  bool Commit();

  // The steps of Commit, for a caller that commits several files together and makes each folder
  // durable once for all of them (CCommitBatch). Each is false (the staged file removed, Error
  // set) on failure.
  // Closes the stream, gives the file its final permissions and asks the system to start writing
  // all of it to the disk, without waiting.
  bool Seal();
  // Waits until the file's data is on the disk.
  bool MakeDurable();
  // Pushes everything written to the file system the staged file is on to the disk, with one
  // wait for all files (a wait per file costs a journal commit each on most file systems). False
  // (errno set) when the system reports a write error on that file system since the staged file
  // was created; the file itself is left as it is.
  bool SyncFileSystem() const;
  // The device of the file system the staged file is on (0 when unknown).
  uint64_t Device() const;
  // Puts the staged file in place of the target (replacing it). The new folder entry is durable
  // only once the folder is synced (SyncFolder). MakeDurable, SyncFileSystem, Place and
  // SyncFolder may run on another thread than the one that wrote the file.
  bool Place();
  // Pushes the entries of folder to the disk; false (errno set) when that fails.
  static bool SyncFolder(const std::filesystem::path& folder);
  // The size of the staged file (what was written so far through any path), 0 when unknown.
  uint64_t Size() const;
  // Closes and removes the staged file.
  void Discard();

  // Removes the staged files of every pending output of the process. Safe to call from a
  // signal handler, so that a program being ended (Ctrl-C) leaves no half-written file behind.
  static void RemoveAllTemporaryFiles();
  // Removes from folder the staged files that runs killed before they could clean up left
  // behind: only files of the names this class gives, owned by the user, last changed before
  // startedAt and not locked by a run still writing them. Returns how many were removed.
  static int RemoveLeftovers(const std::filesystem::path& folder, std::time_t startedAt);
  // Whether unnamed staged files are tried at all (on by default); off, every staged file gets
  // a short hidden name, as on a file system without O_TMPFILE. Returns the previous setting.
  static bool UseUnnamedFiles(bool use);

 private:
  bool CreateUnnamed(const std::filesystem::path& folder, unsigned mode);
  bool CreateNamed(const std::filesystem::path& folder, unsigned mode);
  bool Fail(int error);
  void Forget();

  std::FILE* stream_ = nullptr;
  int anchor_ = -1;  // keeps the staged file (and its lock) while the stream is closed
  bool unnamed_ = false;
  FileAccess access_ = FileAccess::Shared;
  std::filesystem::path temporary_;
  std::filesystem::path target_;
  int error_ = 0;
  int registration_ = -1;       // slot in the process-wide list of temporary files, -1 for none
  uint64_t writebackFrom_ = 0;  // offset from which no writeback was asked for yet
  std::string linkSuffix_;      // drawn by Seal for the short name Place links an unnamed file as
};

}  // namespace sorvane
