/*
 * Gathers the process's sources (environment variables, the executable's folder, the home folder)
 * into AppFolderSources. PickAppFolder chooses a folder from them by a fixed priority, and
 * UseFolder makes it absolute and creates it when missing. InitAppFolder runs the whole chain and
 * stores a successful result in a file-level path that AppFolder returns. PickAppFolder looks only
 * at the given sources and at whether a settings file exists, so tests can feed it their own
 * sources.
 */
#include "platform/AppFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

std::filesystem::path g_appFolder;

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string UserHomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  // sysconf returns -1 when the system sets no size limit; 16384 bytes is then used instead.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  struct passwd entry {};
  struct passwd* found = nullptr;
  // getpwuid_r can return 0 with found still null when the user has no entry, so both are checked.
  // An empty result later makes ResolveAppFolder report that there is no home folder.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    return found->pw_dir;
  }
  return std::string();
}

// Makes `folder` absolute and creates it when missing.
AppFolderResult UseFolder(const fs::path& folder) {
  AppFolderResult result;
  std::error_code ec;
  // A relative --home is resolved against the current directory. lexically_normal then removes "."
  // and "x/.." parts without touching the disk, so "data/../keys" under /home/u becomes
  // /home/u/keys.
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) {
    result.error = folder.string() + ": " + ec.message();
    return result;
  }
  absolute = absolute.lexically_normal();
  if (!fs::is_directory(absolute, ec)) {
    // An existing file at the path is refused with "not a directory" rather than replaced.
    if (fs::exists(absolute, ec)) {
      result.error =
          absolute.string() + ": " + std::make_error_code(std::errc::not_a_directory).message();
      return result;
    }
    fs::create_directories(absolute, ec);
    // The directory is checked again after creation. When no error code was set and there is still
    // no directory, the io_error text stands in as the message.
    if (ec || !fs::is_directory(absolute)) {
      result.error = absolute.string() + ": " +
                     (ec ? ec.message() : std::make_error_code(std::errc::io_error).message());
      return result;
    }
  }
  result.folder = absolute;
  return result;
}

}  // namespace

AppFolderSources CurrentAppFolderSources(const std::string& homeOption) {
  AppFolderSources sources;
  sources.homeOption = homeOption;
  sources.sorvaneHome = EnvironmentValue("SORVANE_HOME");
  std::error_code ec;
  // When /proc/self/exe cannot be read, executableFolder stays empty and the portable-copy step is
  // skipped.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) sources.executableFolder = exe.parent_path();
  sources.xdgDataHome = EnvironmentValue("XDG_DATA_HOME");
  sources.userHome = UserHomeFolder();
  return sources;
}

std::filesystem::path PickAppFolder(const AppFolderSources& sources) {
  if (!sources.homeOption.empty()) return sources.homeOption;
  if (!sources.sorvaneHome.empty()) return sources.sorvaneHome;

  if (!sources.executableFolder.empty()) {
    std::error_code ec;
    // The error code takes up failures such as a permission error, and those count as no settings
    // file.
    if (fs::is_regular_file(SettingsFilePath(sources.executableFolder), ec)) {
      return sources.executableFolder;
    }
  }

  // XDG base directories: a relative XDG_DATA_HOME is invalid and is ignored.
  fs::path dataHome(sources.xdgDataHome);
  // Example: an XDG_DATA_HOME of "data" (relative) with a home of /home/u gives
  // /home/u/.local/share/sorvane.
  if (dataHome.empty() || !dataHome.is_absolute()) {
    if (sources.userHome.empty()) return fs::path();
    dataHome = fs::path(sources.userHome) / ".local" / "share";
  }
  return dataHome / "sorvane";
}

AppFolderResult ResolveAppFolder(const AppFolderSources& sources) {
  const fs::path folder = PickAppFolder(sources);
  if (folder.empty()) {
    AppFolderResult result;
    result.error = "no home folder (HOME is not set)";
    return result;
  }
  return UseFolder(folder);
}

AppFolderResult InitAppFolder(const std::string& homeOption) {
  AppFolderResult result = ResolveAppFolder(CurrentAppFolderSources(homeOption));
  // A failure leaves the previously kept folder unchanged.
  if (result.ok()) g_appFolder = result.folder;
  return result;
}

const std::filesystem::path& AppFolder() { return g_appFolder; }

void SetAppFolder(const std::filesystem::path& folder) { g_appFolder = folder; }

}  // namespace sorvane
