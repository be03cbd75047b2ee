#pragma once
// The files a user names for encryption or decryption: files as they are, folders walked
// recursively (symbolic links neither listed nor followed).

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

struct InputFiles {
  enum class Status {
    Collected,
    NotFound,          // missing names a path that is neither a file nor a folder
    FolderUnreadable,  // unreadableFolders could not be read whole
  };
  Status status = Status::Collected;
  std::vector<std::filesystem::path> files;
  std::vector<bool> fromFolder;  // parallel to files: found by a folder walk
  // Parallel to files: the folder the user named that a folder walk found the file in; empty
  // for a file named directly.
  std::vector<std::filesystem::path> folders;
  std::string missing;
  std::vector<std::filesystem::path> unreadableFolders;

  bool ok() const { return status == Status::Collected; }
};

// Collects the files of paths, in order; stops at the first path that cannot be used. A folder
// walk ends early when ui reports that the user wants to stop.
InputFiles CollectInputFiles(IUserInterface& ui, const std::vector<std::string>& paths);

// The containers among inputs: files named directly are taken as they are; a folder walk
// gives only its ".zqf" files (the extension in any case).
std::vector<std::filesystem::path> ContainersAmong(const InputFiles& inputs);

}  // namespace sorvane::usecases
