/*
 * Writes and removes the per-user files that hook the program into file managers, and keeps a
 * plain-text record of them. Install first removes whatever an earlier record lists. It then
 * writes each file through WriteFile, which skips names already taken and records the files
 * together with any folders MakeFolders had to create. RegisterDefaults adds lines to
 * mimeapps.list and records exactly what it added. SaveRecord writes the record last; Uninstall
 * reads it back with LoadRecord and hands it to RemoveRecorded. Both runs end by calling any
 * refresh tools found on the search path.
 */
#include "gui/platform/FileManagerIntegration.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "gui/platform/IntegrationFiles.h"
#include "gui/platform/MimeAppsList.h"
#include "platform/PathQueries.h"
#include "platform/StagedFile.h"
#include "texts/Catalogue.h"

// The current environment, passed on unchanged to the refresh tools.
extern char** environ;

namespace sorvane::gui {

namespace fs = std::filesystem;

// What one installation made, in the order it was made; this is what the record file holds.
struct CFileManagerIntegration::Record {
  std::vector<fs::path> folders;  // made for the files, outermost first
  std::vector<fs::path> files;
  bool mimeAppsCreated = false;
  MimeAppsChange mimeApps;
};

namespace {

// First line of the record; LoadRecord ignores it, since '#' is no known kind.
constexpr const char* kManifestHeader = "# SORVANE file-manager integration (sorvane /Install)";

// Paths and lines of the record are kept one per line: backslashes and line breaks escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // E.g. a name with a line break in it is stored with a backslash and n instead, and a real
    // backslash is doubled, so every entry stays on one line.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash takes the next character: n gives a line break and any other character stands
    // for itself; a lone backslash at the very end is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// Fails only when the file can't be opened or a read error occurs; an empty file gives true and
// empty text.
bool ReadWhole(const fs::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWhole(const fs::path& file, const std::string& text, FileAccess access,
                std::string* error) {
  return ReplaceFileWhole(file, reinterpret_cast<const uint8_t*>(text.data()), text.size(), access,
                          error);
}

// Lets whoever may read the file run it too.
void MakeExecutable(const fs::path& file) {
  std::error_code ec;
  const fs::perms current = fs::status(file, ec).permissions();
  if (ec) return;
  fs::perms exec = fs::perms::none;
  // E.g. mode 0640 gains owner and group execute and becomes 0750; others, who can't read, get
  // nothing.
  if ((current & fs::perms::owner_read) != fs::perms::none) exec |= fs::perms::owner_exec;
  if ((current & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((current & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  fs::permissions(file, exec, fs::perm_options::add, ec);
}

// Looks through ':'-separated folders in order, skipping empty entries, and returns the first
// regular file the process may execute, or an empty path when there is none.
fs::path FindTool(const std::string& name, const std::string& searchPath) {
  std::stringstream folders(searchPath);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs the tool with one argument, quietly, and waits for it. Its outcome does not matter:
// the desktop rebuilds its databases on its own sooner or later.
void RunTool(const fs::path& tool, const fs::path& argument) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // The tool's standard streams go to /dev/null, so nothing it prints reaches the user.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string toolText = tool.string();
  std::string argumentText = argument.string();
  char* argv[] = {toolText.data(), argumentText.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Waits for the tool to exit, retrying when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

// folder is path or lies above it, judged by the names alone.
bool IsAncestor(const fs::path& folder, const fs::path& path) {
  // E.g. with folder /a/b, the path /a/b/c gives c (true), /a/b itself gives . (true) and /a/x
  // gives ../x (false); paths with nothing in common give an empty result (false).
  const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

fs::path HomeFolder() {
  // HOME when it is set and not empty, else the user's password entry, else the root folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr) return entry->pw_dir;
  return "/";
}

fs::path XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // An unset or relative value falls back to the folder under home, e.g. HOME/.local/share.
  if (value != nullptr && fs::path(value).is_absolute()) return value;
  return HomeFolder() / fallback;
}

}  // namespace

IntegrationFolders IntegrationFolders::FromEnvironment() {
  IntegrationFolders folders;
  folders.dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
  folders.configHome = XdgFolder("XDG_CONFIG_HOME", ".config");
  const char* path = std::getenv("PATH");
  // Without PATH the search path is empty, and no refresh tool is found.
  folders.toolSearchPath = path != nullptr ? path : "";
  return folders;
}

std::vector<std::string> IntegrationReport::Messages() const {
  std::vector<std::string> messages;
  for (const fs::path& file : keptForeign) {
    // Kept foreign files come first, then the failures in the order they happened.
    messages.push_back(TrFormat(TextId::IntegrationFileNotOurs, file.c_str()));
  }
  messages.insert(messages.end(), failures.begin(), failures.end());
  return messages;
}

CFileManagerIntegration::CFileManagerIntegration(IntegrationFolders folders, fs::path program)
    : folders_(std::move(folders)), program_(std::move(program)) {}

fs::path CFileManagerIntegration::ManifestPath() const {
  return folders_.dataHome / "sorvane" / "installed-files";
}

bool CFileManagerIntegration::IsInstalled() const { return IsRegularFile(ManifestPath()); }

IntegrationReport CFileManagerIntegration::Install() {
  IntegrationReport report;
  Record previous;
  if (LoadRecord(previous)) {
    // The earlier installation's files are ours: they are replaced, not reported as foreign.
    IntegrationReport removal;
    std::error_code ec;
    // The old record is deleted and its files removed, so their names are free again and WriteFile
    // does not take them for foreign ones; only the removal's failures are carried into this
    // report.
    fs::remove(ManifestPath(), ec);
    RemoveRecorded(previous, removal);
    report.failures = removal.failures;
  }

  Record record;
  const std::string program = program_.string();
  const fs::path& data = folders_.dataHome;
  WriteFile(data / "applications" / kDesktopId, ApplicationDesktopEntry(program), false, record,
            report);
  // Dolphin reads service menus from the user's folder only when they are executable.
  WriteFile(data / "kio" / "servicemenus" / "sorvane.desktop", DolphinServiceMenu(program, true),
            true, record, report);
  WriteFile(data / "kio" / "servicemenus" / "sorvane-files.desktop",
            DolphinServiceMenu(program, false), true, record, report);

  struct ScriptFolder {
    fs::path folder;
    const char* variable;
  };
  // Nautilus scripts are always written; Nemo and Caja scripts only when those programs' folders
  // already exist.
  std::vector<ScriptFolder> scriptFolders = {
      {data / "nautilus" / "scripts", "NAUTILUS_SCRIPT_SELECTED_FILE_PATHS"}};
  if (IsFolder(data / "nemo")) {
    scriptFolders.push_back({data / "nemo" / "scripts", "NEMO_SCRIPT_SELECTED_FILE_PATHS"});
  }
  if (IsFolder(folders_.configHome / "caja")) {
    scriptFolders.push_back(
        {folders_.configHome / "caja" / "scripts", "CAJA_SCRIPT_SELECTED_FILE_PATHS"});
  }
  for (const ScriptFolder& scripts : scriptFolders) {
    for (const ContextCommand& command : ContextCommands()) {
      // Each script is named by the command's translated caption.
      WriteFile(scripts.folder / Tr(command.caption),
                FileManagerScript(program, command, scripts.variable), true, record, report);
    }
  }

  WriteFile(data / "mime" / "packages" / kMimePackageName, MimePackage(), false, record, report);
  // The record is saved last so that it lists every file and folder made above.
  RegisterDefaults(record, report);
  SaveRecord(record, report);
  RefreshDatabases();
  return report;
}

IntegrationReport CFileManagerIntegration::Uninstall() {
  IntegrationReport report;
  Record record;
  // Without a readable record nothing is touched, and the report is empty.
  if (!LoadRecord(record)) return report;
  std::error_code ec;
  // A record already gone is no failure; only a real removal error is reported, and removal goes
  // on either way.
  if (!fs::remove(ManifestPath(), ec) && ec) {
    report.failures.push_back(
        TrFormat(TextId::IntegrationRemoveFailed, ManifestPath().c_str(), ec.message().c_str()));
  }
  RemoveRecorded(record, report);
  RefreshDatabases();
  return report;
}

void CFileManagerIntegration::WriteFile(const fs::path& file, const std::string& contents,
                                        bool executable, Record& record,
                                        IntegrationReport& report) const {
  // Any existing name, whoever wrote it, is left as it is and reported as kept.
  if (NameTaken(file)) {
    report.keptForeign.push_back(file);
    return;
  }
  MakeFolders(file.parent_path(), record);
  std::string error;
  if (!WriteWhole(file, contents, FileAccess::Shared, &error)) {
    report.failures.push_back(
        TrFormat(TextId::IntegrationWriteFailed, file.c_str(), error.c_str()));
    return;
  }
  if (executable) MakeExecutable(file);
  // Recorded only once written, so removal never deletes a file that this run failed to write.
  record.files.push_back(file);
  report.changed.push_back(file);
}

void CFileManagerIntegration::MakeFolders(const fs::path& folder, Record& record) const {
  std::vector<fs::path> missing;
  // Walks up from folder, collecting names that don't exist yet, until it reaches an existing one
  // or the root. E.g. with only the home folder present and folder HOME/.local/share/applications,
  // missing holds applications, share and .local.
  for (fs::path at = folder; !NameTaken(at) && at.has_relative_path(); at = at.parent_path()) {
    missing.push_back(at);
  }
  // Created outermost first. The first mkdir failure stops the rest, and only folders actually
  // made are recorded, so removal takes away nothing that existed before. Other folders get 0777,
  // narrowed by the process umask.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // The XDG base folders themselves are private to the user, as the XDG rules ask.
    const bool base = *it == folders_.dataHome || *it == folders_.configHome;
    if (mkdir(it->c_str(), base ? 0700 : 0777) != 0) return;
    record.folders.push_back(*it);
  }
}

void CFileManagerIntegration::RegisterDefaults(Record& record, IntegrationReport& report) const {
  const fs::path list = folders_.configHome / "mimeapps.list";
  const bool existed = NameTaken(list);
  std::string text;
  if (existed) {
    // A link or anything else that is not a plain file belongs to the user's own set-up.
    std::error_code ec;
    // symlink_status looks at the name itself, so a link, even one to a plain file, counts as
    // foreign.
    if (!fs::is_regular_file(fs::symlink_status(list, ec))) {
      report.keptForeign.push_back(list);
      return;
    }
    if (!ReadWhole(list, text)) {
      // ReadWhole gives no cause, so a generic I/O error text names it.
      report.failures.push_back(TrFormat(TextId::IntegrationWriteFailed, list.c_str(),
                                         std::generic_category().message(EIO).c_str()));
      return;
    }
  }
  std::vector<std::pair<std::string, std::string>> defaults;
  for (const FileType& type : FileTypes()) defaults.emplace_back(type.mimeType, kDesktopId);
  MimeAppsChange change;
  // change holds exactly what was added (section, line end, lines); an empty change means the
  // defaults were already present, and the file stays untouched.
  const std::string changed = AddDefaultApplications(text, defaults, &change);
  if (change.Empty()) return;
  MakeFolders(folders_.configHome, record);
  std::string error;
  // An existing file is replaced keeping its own access; a new one gets shared access.
  if (!WriteWhole(list, changed, existed ? FileAccess::KeepExisting : FileAccess::Shared, &error)) {
    report.failures.push_back(
        TrFormat(TextId::IntegrationWriteFailed, list.c_str(), error.c_str()));
    return;
  }
  // Set only after a successful write, so a failed write leaves nothing in the record to undo.
  record.mimeAppsCreated = !existed;
  record.mimeApps = change;
  report.changed.push_back(list);
}

void CFileManagerIntegration::RemoveRecorded(const Record& record,
                                             IntegrationReport& report) const {
  // Files go newest first. Names outside the data and configuration folders, names that are gone
  // and names that are now folders are skipped; a link is removed as a link.
  for (auto it = record.files.rbegin(); it != record.files.rend(); ++it) {
    std::error_code ec;
    if (!Inside(*it) || !NameTaken(*it) || fs::is_directory(fs::symlink_status(*it, ec))) {
      continue;
    }
    if (fs::remove(*it, ec)) {
      report.changed.push_back(*it);
    } else {
      report.failures.push_back(
          TrFormat(TextId::IntegrationRemoveFailed, it->c_str(), ec.message().c_str()));
    }
  }

  const fs::path list = folders_.configHome / "mimeapps.list";
  std::error_code ec;
  std::string text;
  // Only when the installation changed mimeapps.list and the list is still a readable plain file.
  if ((record.mimeAppsCreated || !record.mimeApps.Empty()) &&
      fs::is_regular_file(fs::symlink_status(list, ec)) && ReadWhole(list, text)) {
    const std::string restored = RemoveDefaultApplications(text, record.mimeApps);
    std::string error;
    // A list the installation created that is empty once our lines are gone is deleted; otherwise
    // it is rewritten only when something changed.
    if (record.mimeAppsCreated && restored.empty()) {
      if (!fs::remove(list, ec)) error = ec.message();
    } else if (restored != text) {
      WriteWhole(list, restored, FileAccess::KeepExisting, &error);
    }
    if (!error.empty()) {
      report.failures.push_back(
          TrFormat(TextId::IntegrationWriteFailed, list.c_str(), error.c_str()));
    } else if (restored != text) {
      report.changed.push_back(list);
    }
  }

  // Folders made for the files go when nothing is left in them but what the refresh tools
  // generated from our files: the desktop-entry cache, or a whole MIME database without a
  // package.
  const fs::path applications = folders_.dataHome / "applications";
  const fs::path mime = folders_.dataHome / "mime";
  // Innermost first, so each parent is tried after its children are gone.
  for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it) {
    // The data and configuration folders and the folders made above them (~/.local) count too.
    const bool made =
        Inside(*it) || IsAncestor(*it, folders_.dataHome) || IsAncestor(*it, folders_.configHome);
    if (!made || !IsFolder(*it)) continue;
    // When mimeinfo.cache is the folder's only entry, it is deleted so that the folder itself can
    // go below.
    if (*it == applications) {
      fs::directory_iterator entries(*it, ec);
      if (!ec && entries != fs::directory_iterator() &&
          entries->path().filename() == "mimeinfo.cache" &&
          std::next(entries) == fs::directory_iterator()) {
        fs::remove(*it / "mimeinfo.cache", ec);
      }
    } else if (*it == mime && !NameTaken(mime / "packages")) {
      fs::remove_all(mime, ec);
      continue;
    }
    fs::remove(*it, ec);  // only when empty
  }
}

bool CFileManagerIntegration::LoadRecord(Record& record) const {
  std::string text;
  // False only when no record exists or it can't be read; a line of unknown kind, such as the
  // header, is ignored.
  if (!IsRegularFile(ManifestPath()) || !ReadWhole(ManifestPath(), text)) return false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    const std::string kind = line.substr(0, space);
    // The kind is the text before the first space and the value is the unescaped rest; a line with
    // no space has an empty value.
    const std::string value = space == std::string::npos ? "" : Unescaped(line.substr(space + 1));
    if (kind == "folder") {
      record.folders.emplace_back(value);
    } else if (kind == "file") {
      record.files.emplace_back(value);
    } else if (kind == "mimeapps-file") {
      record.mimeAppsCreated = true;
    } else if (kind == "mimeapps-section") {
      record.mimeApps.addedSection = true;
    } else if (kind == "mimeapps-line-end") {
      record.mimeApps.addedLineEnd = true;
    } else if (kind == "mimeapps-line") {
      record.mimeApps.addedLines.push_back(value);
    }
  }
  return true;
}

void CFileManagerIntegration::SaveRecord(Record& record, IntegrationReport& report) const {
  // The folder is made before the text is built, so the record's own folder, when new, is listed
  // in it and removed with the rest.
  MakeFolders(ManifestPath().parent_path(), record);
  std::string text = std::string(kManifestHeader) + "\n";
  for (const fs::path& folder : record.folders) text += "folder " + Escaped(folder) + "\n";
  for (const fs::path& file : record.files) text += "file " + Escaped(file) + "\n";
  if (record.mimeAppsCreated) text += "mimeapps-file\n";
  if (record.mimeApps.addedSection) text += "mimeapps-section\n";
  if (record.mimeApps.addedLineEnd) text += "mimeapps-line-end\n";
  for (const std::string& line : record.mimeApps.addedLines) {
    text += "mimeapps-line " + Escaped(line) + "\n";
  }
  std::string error;
  // Written with private access, unlike the integration files themselves.
  if (!WriteWhole(ManifestPath(), text, FileAccess::Private, &error)) {
    report.failures.push_back(
        TrFormat(TextId::IntegrationWriteFailed, ManifestPath().c_str(), error.c_str()));
  }
}

bool CFileManagerIntegration::Inside(const fs::path& path) const {
  // A path counts as inside when it is the data or configuration folder or lies below one of them.
  return IsAncestor(folders_.dataHome, path) || IsAncestor(folders_.configHome, path);
}

void CFileManagerIntegration::RefreshDatabases() const {
  const fs::path mime = folders_.dataHome / "mime";
  const fs::path applications = folders_.dataHome / "applications";
  // Each database is refreshed only when its folder exists and its tool is on the search path.
  if (IsFolder(mime)) {
    if (const fs::path tool = FindTool("update-mime-database", folders_.toolSearchPath);
        !tool.empty()) {
      RunTool(tool, mime);
    }
  }
  if (IsFolder(applications)) {
    if (const fs::path tool = FindTool("update-desktop-database", folders_.toolSearchPath);
        !tool.empty()) {
      RunTool(tool, applications);
    }
  }
}

}  // namespace sorvane::gui
