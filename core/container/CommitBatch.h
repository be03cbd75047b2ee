#pragma once
// CCommitBatch: puts the finished outputs of a job in place a batch at a time, so that a folder of
// many small files does not pay a wait for the disk per file. Each output is sealed when it is
// added (the system starts writing it at once); Flush then waits for the data of every output of
// the batch, renames them all into place and syncs each folder they went to once. Only then is
// each output told that it is in place (or why it is not), in the order they were added: what a
// job reports as done has reached the disk, and a crash at any moment leaves whole outputs or
// the older files of their names, never a part of one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sorvane {

class CPendingOutput;

class CCommitBatch {
 public:
  static constexpr size_t kMaxFiles = 64;
  static constexpr uint64_t kMaxBytes = uint64_t{8} << 20;

  // Called once an output is in place and durable.
  using Placed = std::function<void()>;
  // Called with the errno value of the failure when an output could not be put in place; the
  // staged file is removed and the target is as it was.
  using Failed = std::function<void(int error)>;

  explicit CCommitBatch(size_t maxFiles = kMaxFiles, uint64_t maxBytes = kMaxBytes)
      : maxFiles_(maxFiles), maxBytes_(maxBytes) {}
  // Outputs still held are discarded: a job flushes what it means to keep.
  ~CCommitBatch();
  CCommitBatch(const CCommitBatch&) = delete;
  CCommitBatch& operator=(const CCommitBatch&) = delete;

  // Seals output and holds it for the next Flush; returns 0. When sealing fails, returns the
  // errno value of the failure: nothing is held, its staged file is gone and neither callback
  // is called.
  int Add(std::unique_ptr<CPendingOutput> output, Placed placed, Failed failed);
  // Whether the batch has reached its count or its size: the caller flushes it now.
  bool Full() const { return entries_.size() >= maxFiles_ || bytes_ >= maxBytes_; }
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  // Makes every held output durable, puts it in place, syncs each folder once and then calls
  // Placed or Failed for each in the order they were added. A callback may cause another Flush
  // (by asking the user something): the batch is empty by then.
  void Flush();

 private:
  struct Entry {
    std::unique_ptr<CPendingOutput> output;
    Placed placed;
    Failed failed;
    int error = 0;
  };

  size_t maxFiles_;
  uint64_t maxBytes_;
  std::vector<Entry> entries_;
  uint64_t bytes_ = 0;
};

}  // namespace sorvane
