#pragma once
// CScratchFolder: a private folder (0700) of its own under $TMPDIR (/tmp when unset) for data
// that has to lie in a file for a while: standard input spooled for a job that reads by path,
// or a result held back until it is complete. Everything in it goes when the object goes, on
// every way out of a command, and the files it was told about also when the program is
// interrupted (RemoveForSignal, called by the interrupt cleanup).

#include <filesystem>
#include <string>

namespace sorvane::cli {

class CScratchFolder {
 public:
  CScratchFolder() = default;
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  // Makes the folder. False (Error() set) when it cannot.
  bool Create();
  const std::filesystem::path& Path() const { return path_; }
  // The errno value of a failed Create.
  int Error() const { return error_; }

  // Remembers a file or a sub-folder made inside the folder, so that an interrupted run
  // removes it too; returns it. Sub-folders are to be tracked before the files in them.
  std::filesystem::path Track(const std::filesystem::path& entry, bool folder = false);

  // Removes the tracked files and folders of the scratch folder in use. Safe to call from a
  // signal handler.
  static void RemoveForSignal();

 private:
  std::filesystem::path path_;
  int error_ = 0;
};

}  // namespace sorvane::cli
