#pragma once
// CFileManagerIntegration: the files that put SORVANE's commands into the file managers'
// context menus and register its file types, written for the current user only ("/Install")
// and removed again ("No use registry." in the options). Every file lies in the user's own
// data and configuration folders:
//   <data>/applications/sorvane.desktop          desktop entry with one action per command
//   <data>/kio/servicemenus/sorvane.desktop      Dolphin: commands for files and folders
//   <data>/kio/servicemenus/sorvane-files.desktop  Dolphin: commands for files only
//   <data>/nautilus/scripts/<caption>            Nautilus scripts, one per command
//   <data>/nemo/scripts/<caption>                Nemo scripts, when <data>/nemo exists
//   <config>/caja/scripts/<caption>              Caja scripts, when <config>/caja exists
//   <data>/mime/packages/sorvane.xml             the file types .zqf, .vpub, .vpri
//   <config>/mimeapps.list                       default-application lines for those types
// A list of what was written, with the folders made for it and the lines added to
// mimeapps.list, is kept in <data>/sorvane/installed-files; removal takes away exactly that.
// A file of the same name that SORVANE did not write is left alone and reported. Afterwards the
// desktop's databases are refreshed with update-mime-database and update-desktop-database when
// they are installed.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::gui {

// The folders the integration files go to, and the search path of the refresh tools.
struct IntegrationFolders {
  std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
  std::string toolSearchPath;        // $PATH

  // From the environment; XDG folders that are not absolute are ignored, as the XDG rules say.
  static IntegrationFolders FromEnvironment();
};

// What an installation or removal did.
struct IntegrationReport {
  std::vector<std::filesystem::path> changed;      // files written or removed
  std::vector<std::filesystem::path> keptForeign;  // same-named files SORVANE did not write
  std::vector<std::string> failures;               // catalogue texts naming file and cause

  bool Succeeded() const { return failures.empty(); }
  // The messages for the user: one per kept file, then the failures.
  std::vector<std::string> Messages() const;
};

class CFileManagerIntegration {
 public:
  // program: the path of the running program, written into every entry and script.
  CFileManagerIntegration(IntegrationFolders folders, std::filesystem::path program);

  // Writes the files (replacing those of an earlier installation) and refreshes the databases.
  IntegrationReport Install();
  // Removes what the recorded installation wrote, restores mimeapps.list and refreshes the
  // databases. Without a record nothing is touched.
  IntegrationReport Uninstall();
  // A record of an installation exists.
  bool IsInstalled() const;

  std::filesystem::path ManifestPath() const;

  // Tells the desktop that the file types and desktop entries may have changed: the MIME and
  // desktop-entry databases of the user's data folder are refreshed where their tools exist.
  void RefreshDatabases() const;

 private:
  struct Record;

  void WriteFile(const std::filesystem::path& file, const std::string& contents, bool executable,
                 Record& record, IntegrationReport& report) const;
  void MakeFolders(const std::filesystem::path& folder, Record& record) const;
  void RegisterDefaults(Record& record, IntegrationReport& report) const;
  void RemoveRecorded(const Record& record, IntegrationReport& report) const;
  bool LoadRecord(Record& record) const;
  void SaveRecord(Record& record, IntegrationReport& report) const;
  bool Inside(const std::filesystem::path& path) const;

  IntegrationFolders folders_;
  std::filesystem::path program_;
};

}  // namespace sorvane::gui
