/*
 * Builds, as plain strings, the desktop integration texts: a desktop entry, Dolphin service menus,
 * file-manager shell scripts and a shared-mime-info package. Two static tables drive them all:
 * ContextCommands supplies each action's id, switch, caption and folder scope, and FileTypes each
 * MIME type, glob and description. Every caption is written twice, the English text as the plain
 * key and the Japanese as its [ja] variant, whatever the catalogue's current language.
 */
#include "gui/platform/IntegrationFiles.h"

#include <cstring>

namespace sorvane::gui {
namespace {

const char* Japanese(TextId id) { return TheCatalogue().Text(id, Language::Japanese); }
const char* English(TextId id) { return TheCatalogue().Text(id, Language::English); }

// A catalogue text as the value of a desktop-file key: backslashes and line breaks escaped.
std::string KeyValue(const std::string& text) {
  // Tabs and carriage returns are escaped too, as \t and \r; every other byte, including UTF-8, is
  // copied unchanged.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ExecLine(const std::string& program, const ContextCommand& command) {
  std::string line = "Exec=" + DesktopExecArgument(program);
  // An empty option, as for launch, adds no switch; %F is the field code the desktop expands to
  // the selected files.
  if (*command.option != '\0') line += std::string(" ") + command.option;
  return line + " %F\n";
}

std::string ActionSection(const std::string& program, const ContextCommand& command) {
  return std::string("\n[Desktop Action ") + command.id +
         "]\nName=" + KeyValue(English(command.caption)) +
         "\nName[ja]=" + KeyValue(Japanese(command.caption)) + "\n" + ExecLine(program, command) +
         "Icon=" + kIconName + "\n";
}

}  // namespace

const std::vector<ContextCommand>& ContextCommands() {
  // Built once on first call; this order is the menu order and the order of every Actions key.
  static const std::vector<ContextCommand> commands = {
      {"launch", "", TextId::ContextMenuLaunch, true},
      {"encrypt", "-E", TextId::ContextMenuEncrypt, true},
      {"decrypt", "-D", TextId::ContextMenuDecrypt, true},
      {"transfer", "-T", TextId::ContextMenuTransfer, false},
      {"history", "-H", TextId::ContextMenuHistory, false},
      {"wipe", "-K", TextId::ContextMenuWipe, true},
  };
  return commands;
}

const std::vector<FileType>& FileTypes() {
  static const std::vector<FileType> types = {
      {"application/x-sorvane-container", "*.zqf", TextId::FileTypeContainer},
      {"application/x-sorvane-public-key", "*.vpub", TextId::FileTypePublicKey},
      {"application/x-sorvane-private-key", "*.vpri", TextId::FileTypePrivateKey},
  };
  return types;
}

std::string DesktopExecArgument(const std::string& program) {
  static const char kReserved[] = " \t\n\"'\\><~|&;$*?#`()";
  // An empty path is quoted so that it still forms one argument.
  bool quote = program.empty();
  for (char c : program) {
    // strchr would also match the terminating NUL of kReserved, so a NUL byte is excluded
    // explicitly.
    if (c != '\0' && std::strchr(kReserved, c) != nullptr) quote = true;
  }
  std::string argument;
  if (quote) argument += '"';
  for (char c : program) {
    // Inside the quotes a backslash goes before ", `, $ and \; unquoted, none of them can appear,
    // since each is reserved and forces quoting.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    argument += c;
    // % is doubled quoted or not, since a lone % would start a field code: /opt/a%b becomes
    // /opt/a%%b.
    if (c == '%') argument += '%';
  }
  if (quote) argument += '"';
  // The Exec argument is then escaped again as a string value, so a path a\b becomes "a\\b" after
  // quoting and "a\\\\b" in the file.
  return KeyValue(argument);
}

std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      // A quote ends the quoted word, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string ApplicationDesktopEntry(const std::string& program) {
  // The main Exec line uses the first command, launch, whose empty option starts the program with
  // only the files.
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=" +
      KeyValue(English(TextId::ProductName)) +
      "\n"
      "Name[ja]=" +
      KeyValue(Japanese(TextId::ProductName)) +
      "\n"
      "GenericName=" +
      KeyValue(English(TextId::DesktopEntryGenericName)) +
      "\n"
      "GenericName[ja]=" +
      KeyValue(Japanese(TextId::DesktopEntryGenericName)) +
      "\n"
      "Comment=" +
      KeyValue(English(TextId::DesktopEntryComment)) +
      "\n"
      "Comment[ja]=" +
      KeyValue(Japanese(TextId::DesktopEntryComment)) +
      "\n"
      "Keywords=" +
      KeyValue(English(TextId::DesktopEntryKeywords)) +
      "\n"
      "Keywords[ja]=" +
      KeyValue(Japanese(TextId::DesktopEntryKeywords)) + "\n" +
      ExecLine(program, ContextCommands().front()) + "Icon=" + kIconName +
      "\n"
      "Terminal=false\n"
      "Categories=Utility;Security;\n"
      "MimeType=";
  // Each MIME type and action id is followed by a semicolon, the list form of desktop entry keys,
  // the last one included.
  for (const FileType& type : FileTypes()) entry += std::string(type.mimeType) + ";";
  entry += "\nActions=";
  for (const ContextCommand& command : ContextCommands()) entry += std::string(command.id) + ";";
  entry += "\n";
  for (const ContextCommand& command : ContextCommands()) entry += ActionSection(program, command);
  return entry;
}

std::string DolphinServiceMenu(const std::string& program, bool forFolders) {
  // all/all matches files and folders, all/allfiles files only.
  std::string menu =
      "[Desktop Entry]\n"
      "Type=Service\n"
      "ServiceTypes=KonqPopupMenu/Plugin\n"
      "MimeType=";
  menu += forFolders ? "all/all;\n" : "all/allfiles;\n";
  menu += "X-KDE-Priority=TopLevel\nActions=";
  for (const ContextCommand& command : ContextCommands()) {
    // The exact match on forFolders splits the commands between the two menus without overlap:
    // launch, encrypt, decrypt and wipe go to the folder menu, transfer and history to the
    // files-only one.
    if (command.forFolders == forFolders) menu += std::string(command.id) + ";";
  }
  menu += "\n";
  for (const ContextCommand& command : ContextCommands()) {
    if (command.forFolders == forFolders) menu += ActionSection(program, command);
  }
  return menu;
}

std::string FileManagerScript(const std::string& program, const ContextCommand& command,
                              const std::string& selectionVariable) {
  const std::string option = *command.option != '\0' ? std::string(" ") + command.option : "";
  // The script makes each argument absolute against $PWD and checks that it exists or is a
  // symlink; set -f stops globbing of the unquoted list expansion. With no arguments or any
  // missing, the list becomes the selection variable split on line breaks, empty when unset.
  // Otherwise each pass shifts the first argument off and appends its absolute form, so the names
  // end in their order, made absolute, before exec replaces the shell.
  return "#!/bin/sh\n"
         "# " +
         std::string(English(command.caption)) +
         " (written by \"sorvane /Install\"; the option \"No use registry.\" removes it).\n"
         "# The file manager passes the selected names as arguments, relative to the folder it\n"
         "# starts this script in, and lists the full paths one per line in " +
         selectionVariable +
         ".\n"
         "# The arguments keep every name exact, even one that holds a line break; the list\n"
         "# serves when they do not name existing files (a remote folder passes addresses).\n"
         "program=" +
         ShellWord(program) +
         "\n"
         "set -f\n"
         "exact=1\n"
         "for name in \"$@\"; do\n"
         "  case $name in /*) ;; *) name=$PWD/$name ;; esac\n"
         "  [ -e \"$name\" ] || [ -L \"$name\" ] || exact=0\n"
         "done\n"
         "if [ \"$#\" = 0 ] || [ \"$exact\" = 0 ]; then\n"
         "  IFS='\n'\n"
         "  set -- ${" +
         selectionVariable +
         "-}\n"
         "else\n"
         "  for name in \"$@\"; do\n"
         "    shift\n"
         "    case $name in /*) ;; *) name=$PWD/$name ;; esac\n"
         "    set -- \"$@\" \"$name\"\n"
         "  done\n"
         "fi\n"
         "exec \"$program\"" +
         option + " \"$@\"\n";
}

std::string MimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const FileType& type : FileTypes()) {
    // Type and glob come from the fixed table and go in as they are; only the catalogue
    // descriptions pass through XmlText.
    xml += std::string("  <mime-type type=\"") + type.mimeType + "\">\n    <comment>" +
           XmlText(English(type.description)) + "</comment>\n    <comment xml:lang=\"ja\">" +
           XmlText(Japanese(type.description)) + "</comment>\n    <glob pattern=\"" + type.pattern +
           "\"/>\n  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

}  // namespace sorvane::gui
