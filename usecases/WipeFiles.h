#pragma once
// Wiping files and folders on the user's order: every file named, and every file of a folder
// named, is overwritten and removed after the four-button confirmation ("はい", "全て削除",
// "いいえ", "中止"); the own key store is never wiped; folders left empty go last.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

struct WipeOutcome {
  std::vector<std::filesystem::path> wiped;  // in order
  bool failed = false;   // something named could not be found, read or wiped (reported)
  bool stopped = false;  // the user chose "中止"
  bool Succeeded() const { return !failed && !stopped; }
};

// appFolder: the application folder, whose key store is left out. onWiped is told of each
// file as soon as it is gone.
WipeOutcome WipeFiles(IUserInterface& ui, const std::filesystem::path& appFolder,
                      const std::vector<std::string>& paths,
                      const std::function<void(const std::filesystem::path&)>& onWiped = {});

}  // namespace sorvane::usecases
