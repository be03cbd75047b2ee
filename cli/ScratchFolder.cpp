/*
 * Keeps a private temporary folder and a fixed table of paths that a signal handler can remove
 * without allocating. Create makes the folder with mkdtemp and records it as table entry 0, and
 * Track appends entries below it. RemoveForSignal walks the table from the last entry to the
 * first, while the destructor empties the table before removing the whole tree.
 */
#include "cli/ScratchFolder.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// What a signal handler may remove: the scratch folder and the entries tracked in it, each
// written in full before the count that makes it visible grows.
constexpr int kMaxEntries = 8;
struct TrackedEntry {
  char path[PATH_MAX];
  bool folder;
};
TrackedEntry g_entries[kMaxEntries];
volatile sig_atomic_t g_entryCount = 0;

// Does nothing when the table is full or the path does not fit, so such an entry is removed only
// by the destructor.
void Register(const fs::path& entry, bool folder) {
  const int index = g_entryCount;
  const std::string text = entry.string();
  if (index >= kMaxEntries || text.size() >= PATH_MAX) return;
  std::memcpy(g_entries[index].path, text.c_str(), text.size() + 1);
  g_entries[index].folder = folder;
  g_entryCount = index + 1;
}

}  // namespace

CScratchFolder::~CScratchFolder() {
  if (path_.empty()) return;
  // Emptied first, so a signal arriving during remove_all finds no entries to act on.
  g_entryCount = 0;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

bool CScratchFolder::Create() {
  const char* base = std::getenv("TMPDIR");
  const fs::path folder = (base != nullptr && *base != '\0') ? fs::path(base) : fs::path("/tmp");
  std::string pattern = (folder / "sorvane-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = errno;
    return false;
  }
  path_ = pattern;
  g_entryCount = 0;
  Register(path_, true);
  return true;
}

fs::path CScratchFolder::Track(const fs::path& entry, bool folder) {
  Register(entry, folder);
  return entry;
}

void CScratchFolder::RemoveForSignal() {
  // Newest first, so files go before the sub-folders tracked ahead of them, and the scratch
  // folder, entry 0, goes last, since rmdir only takes an empty folder.
  for (int i = g_entryCount - 1; i >= 0; --i) {
    if (g_entries[i].folder) {
      ::rmdir(g_entries[i].path);
    } else {
      ::unlink(g_entries[i].path);
    }
  }
}

}  // namespace sorvane::cli
