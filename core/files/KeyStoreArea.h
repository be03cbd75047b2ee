#pragma once
// CKeyStoreArea: the files of the user's own key store on disk (the settings file, the key
// files of the key pairs, the member list, the key list folders). Without them nothing the user
// was sent can be decrypted, so nothing the program wipes on the user's behalf (after an
// encryption, the wipe command) may be among them. Paths are compared after resolving symbolic
// links and ".."; a file is also matched by its device and inode, so another name of the same
// file is recognised.

#include <sys/types.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace sorvane {

class CKeyStoreArea {
 public:
  // A file of the key store (need not exist yet).
  void AddFile(const std::filesystem::path& file);
  // A folder whose whole content belongs to the key store.
  void AddFolder(const std::filesystem::path& folder);

  // file is one of the key store's files or lies in one of its folders.
  bool Holds(const std::filesystem::path& file) const;
  bool Empty() const { return files_.empty() && folders_.empty(); }

 private:
  std::vector<std::filesystem::path> files_;
  std::vector<std::pair<dev_t, ino_t>> identities_;  // of the files that exist
  std::vector<std::filesystem::path> folders_;
};

}  // namespace sorvane
