#include "core/container/CommitBatch.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

#include "core/container/PendingOutput.h"

namespace sorvane {

CCommitBatch::~CCommitBatch() {
  for (Entry& entry : entries_) entry.output->Discard();
}

int CCommitBatch::Add(std::unique_ptr<CPendingOutput> output, Placed placed, Failed failed) {
  if (!output->Seal()) return output->Error() != 0 ? output->Error() : EIO;
  bytes_ += output->Size();
  Entry entry;
  entry.output = std::move(output);
  entry.placed = std::move(placed);
  entry.failed = std::move(failed);
  entries_.push_back(std::move(entry));
  return 0;
}

void CCommitBatch::Flush() {
  // Taken out first: a callback below may flush again, and finds nothing left.
  std::vector<Entry> entries;
  entries.swap(entries_);
  bytes_ = 0;
  // The writes were started when each output was sealed; by now most of them are done, and
  // each wait is for what is left of that file.
  for (Entry& entry : entries) {
    if (!entry.output->MakeDurable()) entry.error = entry.output->Error();
  }
  std::set<std::filesystem::path> folders;
  for (Entry& entry : entries) {
    if (entry.error != 0) continue;
    const std::filesystem::path target = entry.output->Target();
    if (!entry.output->Place()) {
      entry.error = entry.output->Error();
      continue;
    }
    const std::filesystem::path folder = target.parent_path();
    folders.insert(folder.empty() ? std::filesystem::path(".") : folder);
  }
  for (const std::filesystem::path& folder : folders) CPendingOutput::SyncFolder(folder);
  for (Entry& entry : entries) {
    if (entry.error == 0) {
      if (entry.placed) entry.placed();
    } else if (entry.failed) {
      entry.failed(entry.error);
    }
  }
}

}  // namespace sorvane
