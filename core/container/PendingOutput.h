#pragma once
// CPendingOutput: a file that the jobs write beside its final place and move there only when
// it is complete. Until Commit the final path is untouched: a failure, a refusal halfway or a
// crash leaves neither a half-written container or plaintext nor a lost older file of that
// name. The temporary file is hidden (its name starts with ".") and is removed by Discard or
// by the destructor when it was not committed.

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace sorvane {

class CPendingOutput {
 public:
  CPendingOutput() = default;
  ~CPendingOutput();
  CPendingOutput(const CPendingOutput&) = delete;
  CPendingOutput& operator=(const CPendingOutput&) = delete;

  // Creates a new, empty temporary file in target's folder, with the permissions a new file
  // gets there (0666 less the umask), and opens it for writing. False when it cannot.
  bool Create(const std::filesystem::path& target);

  std::FILE* Stream() { return stream_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& Target() const { return target_; }

  // Asks the system to start writing what the stream has written so far to the disk, without
  // waiting for it, so that the flush before the rename has little left to do.
  void StartWriteback();
  // Flushes the stream, pushes the data to the disk and closes the stream; the temporary file
  // stays for further work by path. False when a write failed at any time.
  bool CloseStream();
  // CloseStream, then moves the temporary file over the target (replacing it). False (and the
  // temporary file removed) on failure.
  bool Commit();
  // Closes and removes the temporary file.
  void Discard();

  // Removes the temporary file of every pending output of the process. Safe to call from a
  // signal handler, so that a program being ended (Ctrl-C) leaves no half-written file behind.
  static void RemoveAllTemporaryFiles();

 private:
  std::FILE* stream_ = nullptr;
  std::filesystem::path temporary_;
  std::filesystem::path target_;
  bool failed_ = false;
  int registration_ = -1;
  uint64_t writebackFrom_ = 0;  // offset from which no writeback was asked for yet  // slot in the
                                // process-wide list of temporary files, -1 for none
};

}  // namespace sorvane
