/*
 * Turns the paths a user names into one list of files plus two lists kept parallel to it (whether
 * a folder walk found each file, and in which named folder), and picks the containers out of such
 * a list. Collection stops at the first unusable path. ContainersAmong reads fromFolder at each
 * index of files.
 */
#include "usecases/InputFiles.h"

#include <cctype>
#include <system_error>

#include "core/files/FolderCollector.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

namespace {

bool HasContainerExtension(const fs::path& file) {
  std::string name = file.filename().string();
  // A name shorter than the four-character extension cannot end in it, e.g. "zqf" has three
  // characters.
  if (name.size() < 4) return false;
  name = name.substr(name.size() - 4);
  // Lowered byte by byte through unsigned char, so "A.ZQF" matches too.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == ".zqf";
}

}  // namespace

InputFiles CollectInputFiles(IUserInterface& ui, const std::vector<std::string>& paths) {
  InputFiles out;
  for (const std::string& text : paths) {
    const fs::path path(text);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      CFolderCollector collector(&ui);
      std::vector<fs::path> files;
      collector.Collect(path, true, files);
      // One unreadable folder ends the collection with FolderUnreadable; files gathered from
      // earlier paths stay in out.
      if (!collector.UnreadableFolders().empty()) {
        out.status = InputFiles::Status::FolderUnreadable;
        out.unreadableFolders = collector.UnreadableFolders();
        return out;
      }
      for (const fs::path& file : files) {
        out.files.push_back(file);
        out.fromFolder.push_back(true);
        out.folders.push_back(path);
      }
    } else if (fs::is_regular_file(path, ec)) {
      out.files.push_back(path);
      out.fromFolder.push_back(false);
      // An empty folder entry keeps folders the same length as files.
      out.folders.emplace_back();
    } else {
      out.status = InputFiles::Status::NotFound;
      out.missing = text;
      return out;
    }
  }
  return out;
}

std::vector<fs::path> ContainersAmong(const InputFiles& inputs) {
  std::vector<fs::path> containers;
  for (size_t i = 0; i < inputs.files.size(); ++i) {
    if (!inputs.fromFolder[i] || HasContainerExtension(inputs.files[i])) {
      containers.push_back(inputs.files[i]);
    }
  }
  return containers;
}

}  // namespace sorvane::usecases
