/*
 * Gathers the regular files under a folder, entering subfolders only when recursive is set.
 * Collect clears the set of visited directories and calls Walk, which lists each folder, sorts its
 * entries and recurses. Folders that cannot be opened or fully listed go to unreadable_, and the
 * walk goes on. After each entry, AfterEntry turns a cancel from the user interface into a stop
 * request, and a stop makes every level of the recursion return false.
 */
#include "core/files/FolderCollector.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "core/common/UserInterface.h"

namespace sorvane {

// Case-insensitive byte by byte, so "Thumbs.DB" is skipped too.
bool CFolderCollector::IsSkippedName(const std::string& fileName) {
  std::string lower = fileName;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "desktop.ini" || lower == "thumbs.db";
}

bool CFolderCollector::Collect(const std::filesystem::path& folder, bool recursive,
                               std::vector<std::filesystem::path>& files,
                               std::vector<std::filesystem::path>* folders) {
  visited_.clear();
  if (StopRequested()) return false;
  return Walk(folder, recursive, files, folders);
}

bool CFolderCollector::AfterEntry() {
  if (ui_ != nullptr && ui_->CancelRequested()) RequestStop();
  return !StopRequested();
}

bool CFolderCollector::Walk(const std::filesystem::path& folder, bool recursive,
                            std::vector<std::filesystem::path>& files,
                            std::vector<std::filesystem::path>* folders) {
  struct stat st {};
  // A missing path or a non-directory is recorded as unreadable but returns true, so the walk
  // continues.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    unreadable_.push_back(folder);
    return true;
  }
  const auto id = std::make_pair(static_cast<unsigned long long>(st.st_dev),
                                 static_cast<unsigned long long>(st.st_ino));
  // Keyed on (device, inode), so a directory reached by two paths is walked once.
  if (!visited_.insert(id).second) return true;  // entered before (a bind mount loop)

  std::vector<std::filesystem::directory_entry> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    unreadable_.push_back(folder);
    return true;
  }
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  // Entries read before the listing error are still processed.
  if (ec) unreadable_.push_back(folder);
  // Sorting by the raw file name gives each folder a fixed order, whatever order the directory
  // iterator returns.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });

  for (const std::filesystem::directory_entry& entry : entries) {
    if (StopRequested()) return false;
    const std::filesystem::path& path = entry.path();
    if (!IsSkippedName(path.filename().string())) {
      std::error_code statusError;
      // symlink_status does not follow links, so a link to a directory is neither collected nor
      // entered.
      const std::filesystem::file_status status = entry.symlink_status(statusError);
      if (!statusError) {
        if (std::filesystem::is_regular_file(status)) {
          files.push_back(path);
        } else if (recursive && std::filesystem::is_directory(status)) {
          // Each folder is added before its contents are walked.
          if (folders != nullptr) folders->push_back(path);
          if (!Walk(path, recursive, files, folders)) return false;
        }
        // Symbolic links, devices, pipes and sockets are not collected.
      }
    }
    if (!AfterEntry()) return false;
  }
  return true;
}

}  // namespace sorvane
