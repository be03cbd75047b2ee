#pragma once
// CStartupArguments: what the desktop program was started for, read from its arguments. The first
// argument decides:
//   "/Install"            the settings go back to their defaults, then a normal start
//   "/Uninstall"          the settings are deleted and the process ends at once
//   "-E" "-D" "-T" "-H" "-R" "-K"
//                         a shell command: encrypt, decrypt, transfer, history, key repair, wipe
//   one other argument    a file opened directly (a double click in the file manager)
//   nothing, or anything else (two paths, an unknown word followed by more)
//                         a normal interactive start
// Switches are compared as whole strings, case and all ("-e" or "-Ex" are no switches).
//
// File managers pass the selected paths as arguments, so a switch may be followed by paths
// ("sorvane -E a b" carries a and b). Every argument is one path, byte for byte: a comma or a
// newline in a name stays part of that name. Paths are kept as given; relative ones are
// relative to the working folder of the process that received them.
//
// The arguments handed in are those left after QApplication's constructor, which takes out
// Qt's own options (-platform, -style, -qwindowgeometry, ...) from argc/argv. The program has
// one option of its own, and only in front of everything else: "--service-url URL" (or
// "--service-url=URL") points the online service at another address, for tests and
// demonstrations; it is taken out before the rest is read as above. The application folder
// comes from SORVANE_HOME and the language from the settings, so "--home" or "--lang" are
// ordinary arguments here.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::gui {

class CStartupArguments {
 public:
  enum class Kind { None, Install, Uninstall, Switch, DirectPath };
  enum class Command { Encrypt, Decrypt, Transfer, History, KeyRepair, Wipe };

  // The arguments without the program name.
  explicit CStartupArguments(std::vector<std::string> arguments);
  // argv after QApplication has taken out its options; argv[0] is the program.
  static CStartupArguments FromArgv(int argc, const char* const* argv);

  Kind GetKind() const { return kind_; }
  // The URL of a leading "--service-url" option; empty when none was given.
  const std::string& ServiceUrl() const { return serviceUrl_; }
  // The shell command of a Switch start; Encrypt for every other kind (check GetKind first).
  Command GetCommand() const { return command_; }
  // The first argument when it is "/Install", "/Uninstall" or a switch, else empty: what a
  // second instance tells the first one it was started with.
  const std::string& SwitchText() const { return switchText_; }
  // The paths the start carries: those after the first argument for Install, Uninstall and
  // Switch; the one path of DirectPath; every argument of a None start (a launcher given two
  // files).
  const std::vector<std::filesystem::path>& Paths() const { return paths_; }

  // While another instance runs, whether this one still runs (short-lived, for its one task)
  // instead of telling the user that the program is already running and handing over to the
  // first: the switches -E, -D, -T, -H and -K, or exactly one argument of any kind.
  bool RunsAsSecondInstance() const;
  // Whether the shell command takes its paths from the clipboard: a switch with no paths after
  // it, except -R (key repair uses no paths, so its start leaves the user's clipboard alone).
  bool ReadsClipboard() const;

 private:
  std::size_t argumentCount_ = 0;
  std::string serviceUrl_;
  Kind kind_ = Kind::None;
  Command command_ = Command::Encrypt;
  std::string switchText_;
  std::vector<std::filesystem::path> paths_;
};

}  // namespace sorvane::gui
