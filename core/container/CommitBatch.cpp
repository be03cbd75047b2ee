#include "core/container/CommitBatch.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "core/container/PendingOutput.h"

namespace sorvane {

CCommitBatch::~CCommitBatch() {
  if (worker_.joinable()) worker_.join();
  for (Entry& entry : held_) entry.output->Discard();
}

int CCommitBatch::Add(std::unique_ptr<CPendingOutput> output, Placed placed, Failed failed) {
  if (!output->Seal()) return output->Error() != 0 ? output->Error() : EIO;
  bytes_ += output->Size();
  Entry entry;
  entry.output = std::move(output);
  entry.placed = std::move(placed);
  entry.failed = std::move(failed);
  held_.push_back(std::move(entry));
  return 0;
}

void CCommitBatch::Commit(std::vector<Entry>& entries) {
  // The writes were started when each output was sealed. One sync of each file system they
  // are on waits for all of them together; a wait per file would cost a journal commit and a
  // flush of the disk's cache each. When the system reports a write error there, each file is
  // synced on its own to learn which failed.
  std::map<uint64_t, bool> synced;  // device -> synced without error
  for (const Entry& entry : entries) {
    const uint64_t device = entry.output->Device();
    if (synced.count(device) == 0) synced[device] = device != 0 && entry.output->SyncFileSystem();
  }
  for (Entry& entry : entries) {
    if (synced[entry.output->Device()]) continue;
    if (!entry.output->MakeDurable()) entry.error = entry.output->Error();
  }
  std::set<std::filesystem::path> folders;
  for (Entry& entry : entries) {
    if (entry.error != 0) continue;
    const std::filesystem::path target = entry.output->Target();
    if (!entry.output->Place()) {
      entry.error = entry.output->Error() != 0 ? entry.output->Error() : EIO;
      continue;
    }
    const std::filesystem::path folder = target.parent_path();
    folders.insert(folder.empty() ? std::filesystem::path(".") : folder);
  }
  // As for a single commit, a folder that cannot be synced leaves its new entries in place: the
  // files themselves are whole and on the disk.
  for (const std::filesystem::path& folder : folders) CPendingOutput::SyncFolder(folder);
}

void CCommitBatch::Report(std::vector<Entry>& entries) {
  // A callback that shows a message asks for a flush; the outputs after these wait until all of
  // these were reported.
  reporting_ = true;
  for (Entry& entry : entries) {
    if (entry.error == 0) {
      if (entry.placed) entry.placed();
    } else if (entry.failed) {
      entry.failed(entry.error);
    }
  }
  reporting_ = false;
}

void CCommitBatch::Collect() {
  if (worker_.joinable()) worker_.join();
  // Taken out first: a callback may flush again, and finds nothing of this batch left.
  std::vector<Entry> done;
  done.swap(inFlight_);
  Report(done);
}

void CCommitBatch::CommitInBackground() {
  if (reporting_) return;
  Collect();
  if (held_.empty()) return;
  inFlight_.swap(held_);
  bytes_ = 0;
  worker_ = std::thread([this] { Commit(inFlight_); });
}

void CCommitBatch::Flush() {
  if (reporting_) return;
  Collect();
  std::vector<Entry> entries;
  entries.swap(held_);
  bytes_ = 0;
  Commit(entries);
  Report(entries);
}

}  // namespace sorvane
