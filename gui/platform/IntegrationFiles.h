#pragma once
// The contents of the files that connect SORVANE to the desktop: the program's desktop entry,
// the Dolphin service menus, the scripts of the GNOME-style file managers (Nautilus, Nemo,
// Caja) and the MIME package of its file types. Pure text builders; writing them is the job of
// CFileManagerIntegration.

#include <string>
#include <vector>

#include "texts/Catalogue.h"

namespace sorvane::gui {

// One context-menu command: the program started with a switch and the selected paths.
struct ContextCommand {
  const char* id;      // action name inside the desktop files ("encrypt")
  const char* option;  // the switch ("-E"); empty for a plain start
  TextId caption;      // "SORVANEで暗号化する" / "Encrypt with SORVANE"
  bool forFolders;     // offered on folders as well as on files
};

// The six commands, in menu order.
const std::vector<ContextCommand>& ContextCommands();

// A file type the program registers.
struct FileType {
  const char* mimeType;  // "application/x-sorvane-container"
  const char* pattern;   // "*.zqf"
  TextId description;
};
const std::vector<FileType>& FileTypes();

// The desktop file name of the program ("sorvane.desktop"), used as its id in mimeapps.list.
inline constexpr const char* kDesktopId = "sorvane.desktop";
// The file name of the MIME package in a mime/packages folder.
inline constexpr const char* kMimePackageName = "sorvane.xml";
// The program's icon in the desktop's icon theme (hicolor/scalable/apps/sorvane.svg).
inline constexpr const char* kIconName = "sorvane";

// The program path as one argument of a desktop entry's Exec key: quoted as the desktop entry
// rules ask when it holds a reserved character, and escaped for the key's string value.
std::string DesktopExecArgument(const std::string& program);
// text as one word of the POSIX shell (single quotes).
std::string ShellWord(const std::string& text);

// The application's desktop entry: opens the registered file types, and one desktop action
// per context command. program is the path written by "/Install", or the bare name "sorvane"
// in the system-wide entry that the package installs (found on the PATH).
std::string ApplicationDesktopEntry(const std::string& program);
// A Dolphin service menu holding the commands for folders (forFolders true: offered on files
// and folders) or the remaining ones (offered on files only).
std::string DolphinServiceMenu(const std::string& program, bool forFolders);
// A file-manager script that starts the program with the command's switch and the selected
// paths; selectionVariable names the variable in which the file manager lists them one per
// line ("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS").
std::string FileManagerScript(const std::string& program, const ContextCommand& command,
                              const std::string& selectionVariable);
// The shared-mime-info package that names the file types, in English and Japanese.
std::string MimePackage();

}  // namespace sorvane::gui
