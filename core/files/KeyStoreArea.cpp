/*
 * Records the key store's files and folders in resolved form, plus the device and inode of each
 * file that exists when added, and checks a candidate path against all three in turn.
 */
#include "core/files/KeyStoreArea.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// Returns the absolute form (the path itself on error), with links and ".." in its existing part
// resolved when that works.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute : canonical).lexically_normal();
}

// folder is path itself or one of its parents.
bool Within(const fs::path& path, const fs::path& folder) {
  auto f = folder.begin();
  auto p = path.begin();
  // Compares whole path elements, so folder /a/b contains /a/b/c but not /a/bc.
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the empty last element of a path ending in '/'
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

void CKeyStoreArea::AddFile(const fs::path& file) {
  if (file.empty()) return;
  files_.push_back(Resolved(file));
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) identities_.emplace_back(st.st_dev, st.st_ino);
}

void CKeyStoreArea::AddFolder(const fs::path& folder) {
  if (!folder.empty()) folders_.push_back(Resolved(folder));
}

bool CKeyStoreArea::Holds(const fs::path& file) const {
  const fs::path resolved = Resolved(file);
  if (std::find(files_.begin(), files_.end(), resolved) != files_.end()) return true;
  for (const fs::path& folder : folders_) {
    if (Within(resolved, folder)) return true;
  }
  // Last, the device and inode of the file the name leads to, so another name of the same file
  // still matches.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  return std::find(identities_.begin(), identities_.end(), std::make_pair(st.st_dev, st.st_ino)) !=
         identities_.end();
}

}  // namespace sorvane
