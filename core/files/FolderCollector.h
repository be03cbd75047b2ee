#pragma once
// CFolderCollector: gathers the files of a folder (and, recursively, of its subfolders) for the
// encryption and decryption jobs. Entries named "desktop.ini" or "thumbs.db" (any letter case)
// are left out. Symbolic links are neither listed nor followed, and every folder is entered at
// most once (by device and inode), so a walk always ends. Within a folder entries are taken
// in byte order of their names, so the lists do not depend on the file system's order.
//
// After each entry the collector asks the interface whether the user wants to stop; a stop
// request, from there or from RequestStop (any thread), ends the walk before the next entry.
// Long walks run on a worker thread, so the interface stays responsive without help from here.

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvane {

class IUserInterface;

class CFolderCollector {
 public:
  explicit CFolderCollector(IUserInterface* ui = nullptr) : ui_(ui) {}

  // Sets the stop flag; safe to call from any thread.
  void RequestStop() { stop_.store(true); }
  bool StopRequested() const { return stop_.load(); }

  // Appends the files of folder to files. In recursive mode every subfolder is appended to
  // folders (when given) before its own entries are collected. Returns false when the walk
  // was stopped; what was collected until then stays in the lists.
  bool Collect(const std::filesystem::path& folder, bool recursive,
               std::vector<std::filesystem::path>& files,
               std::vector<std::filesystem::path>* folders = nullptr);

  // Folders that could not be read during the last walks (the folder itself included).
  const std::vector<std::filesystem::path>& UnreadableFolders() const { return unreadable_; }

  // True for the names the collection leaves out.
  static bool IsSkippedName(const std::string& fileName);

 private:
  bool Walk(const std::filesystem::path& folder, bool recursive,
            std::vector<std::filesystem::path>& files, std::vector<std::filesystem::path>* folders);
  bool AfterEntry();

  IUserInterface* ui_;
  std::atomic<bool> stop_{false};
  std::vector<std::filesystem::path> unreadable_;
  std::set<std::pair<unsigned long long, unsigned long long>> visited_;
};

}  // namespace sorvane
