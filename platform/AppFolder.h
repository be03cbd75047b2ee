#pragma once
// The application folder: where "Values.dat", the key pairs, the maker's key and the half-key
// files live. It is resolved once at start-up, in this order:
//   1. the --home DIR option, then the SORVANE_HOME environment variable;
//   2. the executable's own folder when it holds "Values.dat" (a portable copy, for example on
//      a USB memory);
//   3. $XDG_DATA_HOME/sorvane, or ~/.local/share/sorvane when XDG_DATA_HOME is unset or not
//      absolute.
// A folder named by the option or the variable, and the data folder, are created when missing.

#include <filesystem>
#include <string>

namespace sorvane {

// Everything the resolution looks at, gathered so that tests can supply their own.
struct AppFolderSources {
  std::string homeOption;                  // value of --home; empty when not given
  std::string sorvaneHome;                 // $SORVANE_HOME; empty when unset
  std::filesystem::path executableFolder;  // folder of the running executable; may be empty
  std::string xdgDataHome;                 // $XDG_DATA_HOME; empty when unset
  std::string userHome;                    // $HOME (or the password database's home folder)
};

struct AppFolderResult {
  std::filesystem::path folder;  // absolute; empty on failure
  std::string error;             // system text when the folder could not be made or found
  bool ok() const { return !folder.empty(); }
};

// The sources of the running process; homeOption is the --home value of the command line.
AppFolderSources CurrentAppFolderSources(const std::string& homeOption);

// The folder the sources point to, as given (not made absolute, not created); empty when there
// is no home folder to fall back on.
std::filesystem::path PickAppFolder(const AppFolderSources& sources);

// Picks the folder from the sources and creates it when missing (see the order above).
AppFolderResult ResolveAppFolder(const AppFolderSources& sources);

// The folder resolved at start-up. InitAppFolder resolves it from the running process and
// keeps it; AppFolder() returns it (empty before a successful InitAppFolder or SetAppFolder).
AppFolderResult InitAppFolder(const std::string& homeOption);
const std::filesystem::path& AppFolder();
// Replaces the kept folder (tests, or a caller that resolved it itself).
void SetAppFolder(const std::filesystem::path& folder);

// The settings file in the given application folder.
inline std::filesystem::path SettingsFilePath(const std::filesystem::path& appFolder) {
  return appFolder / "Values.dat";
}

}  // namespace sorvane
