#pragma once
// CCommitBatch: puts the finished outputs of a job in place a batch at a time, so that a folder of
// many small files does not pay a wait for the disk per file. Each output is sealed when it is
// added (the system starts writing it at once). Committing a batch waits for the data of all its
// outputs with one sync of the file system they are on, renames them all into place and syncs
// each folder they went to once. Only then is each output told that it is in place (or why it
// is not), in the order they were added: what a job reports as done has reached the disk, and a
// crash at any moment leaves whole outputs or the older files of their names, never a part of
// one.
//
// A full batch can be committed in the background (CommitInBackground) while the job goes on
// with the next files: its callbacks are called on the job's thread at the next commit or Flush,
// so they never run at the same time as the job, and always in the order the outputs were added.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace sorvane {

class CPendingOutput;

class CCommitBatch {
 public:
  static constexpr size_t kMaxFiles = 256;
  static constexpr uint64_t kMaxBytes = uint64_t{8} << 20;

  // Called once an output is in place and durable.
  using Placed = std::function<void()>;
  // Called with the errno value of the failure when an output could not be put in place; the
  // staged file is removed and the target is as it was.
  using Failed = std::function<void(int error)>;

  explicit CCommitBatch(size_t maxFiles = kMaxFiles, uint64_t maxBytes = kMaxBytes)
      : maxFiles_(maxFiles), maxBytes_(maxBytes) {}
  // Waits for a batch being committed in the background (its callbacks are not called); outputs
  // still held are discarded: a job flushes what it means to keep.
  ~CCommitBatch();
  CCommitBatch(const CCommitBatch&) = delete;
  CCommitBatch& operator=(const CCommitBatch&) = delete;

  // Seals output and holds it for the next commit; returns 0. When sealing fails, returns the
  // errno value of the failure: nothing is held, its staged file is gone and neither callback
  // is called.
  int Add(std::unique_ptr<CPendingOutput> output, Placed placed, Failed failed);
  // Whether the held outputs have reached the count or the size of a batch.
  bool Full() const { return held_.size() >= maxFiles_ || bytes_ >= maxBytes_; }
  // Whether an output of this many bytes still fits in the batch. A job commits the batch (Flush)
  // before it starts a file that does not: what was finished before a long file is then reported
  // before the long work begins, and an interrupted run has named it.
  bool Fits(uint64_t bytes) const { return bytes_ + bytes <= maxBytes_; }
  // Outputs held and not yet reported, including a batch being committed in the background.
  size_t Size() const { return held_.size() + inFlight_.size(); }
  // Reports the batch committed in the background (if any), then hands the held outputs to a
  // thread that commits them while the caller goes on.
  void CommitInBackground();
  // Reports the batch committed in the background (if any), then commits the held outputs and
  // reports them. Afterwards every output added has been reported. Called from a callback (one
  // that shows a message), it does nothing: the outputs after the one reported wait their turn.
  void Flush();

 private:
  struct Entry {
    std::unique_ptr<CPendingOutput> output;
    Placed placed;
    Failed failed;
    int error = 0;
  };

  // Makes the outputs durable and puts them in place; sets each entry's error. Calls no callback.
  static void Commit(std::vector<Entry>& entries);
  void Report(std::vector<Entry>& entries);
  // Waits for the background batch and reports it.
  void Collect();

  size_t maxFiles_;
  uint64_t maxBytes_;
  std::vector<Entry> held_;
  uint64_t bytes_ = 0;
  std::vector<Entry> inFlight_;  // committed by worker_
  std::thread worker_;
  bool reporting_ = false;  // callbacks are being called
};

}  // namespace sorvane
