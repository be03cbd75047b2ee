#pragma once
// CCliContext: what every command of sorvane-cli works with: the global options given before
// the command, the terminal user interface, and the application folder.

#include <filesystem>
#include <string>
#include <vector>

#include "cli/TerminalUserInterface.h"

namespace sorvane::cli {

class CCliContext {
 public:
  explicit CCliContext(CTerminalUserInterface& ui);

  // Takes the global options at the front of args (--home DIR, --service-url URL, --yes, --no,
  // --help; "--lang" is taken out of the line before) and applies them (answer mode). Returns
  // the index of the first argument that is not a global option, or -1 after a usage error,
  // which is shown when report is true.
  int ParseGlobalOptions(const std::vector<std::string>& args, bool report = true);

  bool HelpRequested() const { return helpRequested_; }
  const std::string& HomeOption() const { return homeOption_; }
  // --service-url URL: the online service's base URL for this run (empty when not given).
  const std::string& ServiceUrlOption() const { return serviceUrlOption_; }

  CTerminalUserInterface& Ui() { return ui_; }
  // Results of a command (stdout) and diagnostics (stderr).
  std::ostream& Out() { return ui_.Out(); }
  std::ostream& Err() { return ui_.Err(); }

  // The application folder (--home, $SORVANE_HOME, the executable's folder with Values.dat,
  // or the user's data folder), resolved and created on first use. Empty after a reported
  // failure.
  const std::filesystem::path& ApplicationFolder();

  // Shows message and a pointer to the usage, and returns kExitUsage. commandName selects the
  // command's usage; null points to the general one.
  int UsageError(const std::string& message, const char* commandName = nullptr);

  // Tells, once per run, that the result stream could not take what was written (error: its
  // errno value; EPIPE when the program reading a pipe has ended), and returns kExitFailure.
  int OutputFailed(int error);

 private:
  CTerminalUserInterface& ui_;
  std::string homeOption_;
  std::string serviceUrlOption_;
  bool helpRequested_ = false;
  bool outputFailureTold_ = false;
  bool appFolderResolved_ = false;
  std::filesystem::path appFolder_;
};

}  // namespace sorvane::cli
