/*
 * Holds what a run's commands share: the global options, the answer mode set on the terminal
 * interface, and an application folder that is resolved once on first use. It also holds the usage
 * and output-failure messages. ParseGlobalOptions has to store --home before ApplicationFolder is
 * first called. The command line calls it twice: quietly to find the saved language, then
 * reporting.
 */
#include "cli/CliContext.h"

#include <cstring>
#include <ostream>

#include "cli/Command.h"
#include "platform/AppFolder.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {

CCliContext::CCliContext(CTerminalUserInterface& ui) : ui_(ui) {}

int CCliContext::ParseGlobalOptions(const std::vector<std::string>& args, bool report) {
  auto fail = [&](const std::string& message) {
    if (report) UsageError(message);
    return -1;
  };
  bool yes = false;
  bool no = false;
  size_t i = 0;
  // The value of an option given as "--name VALUE" or "--name=VALUE"; false when missing.
  auto takeValue = [&](const std::string& name, std::string& value) {
    const std::string& arg = args[i];
    // Matches "--home=DIR". "--home=" yields an empty value, which the caller refuses like a
    // missing one. A bare "--home" takes the next argument even when it starts with "-".
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
      value = arg.substr(name.size() + 1);
      return true;
    }
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  };
  auto is = [&](const std::string& name) {
    const std::string& arg = args[i];
    return arg == name || arg.compare(0, name.size() + 1, name + "=") == 0;
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The scan stops at the first empty argument or the first one not starting with "-", normally
    // the command name, and that index is returned.
    if (arg.empty() || arg[0] != '-') break;
    if (arg == "--help" || arg == "-h") {
      helpRequested_ = true;
    } else if (arg == "--yes") {
      yes = true;
    } else if (arg == "--no") {
      no = true;
    } else if (is("--home")) {
      if (!takeValue("--home", homeOption_) || homeOption_.empty()) {
        return fail(TrFormat(TextId::CliOptionNeedsValue, "--home"));
      }
    } else if (is("--service-url")) {
      if (!takeValue("--service-url", serviceUrlOption_) || serviceUrlOption_.empty()) {
        return fail(TrFormat(TextId::CliOptionNeedsValue, "--service-url"));
      }
    } else {
      return fail(TrFormat(TextId::CliUnknownOption, arg.c_str()));
    }
  }
  if (yes && no) {
    return fail(Tr(TextId::CliYesAndNo));
  }
  // This line is reached only after a successful scan, so a failing line leaves the previous
  // answer mode in place.
  ui_.SetAnswerMode(yes ? AnswerMode::Yes : no ? AnswerMode::No : AnswerMode::Ask);
  return static_cast<int>(i);
}

const std::filesystem::path& CCliContext::ApplicationFolder() {
  // Resolution is tried once: after a failure, which is shown once, later calls return the empty
  // path without retrying.
  if (!appFolderResolved_) {
    appFolderResolved_ = true;
    const AppFolderResult result = InitAppFolder(homeOption_);
    if (result.ok()) {
      appFolder_ = result.folder;
    } else {
      ui_.Error(TrFormat(TextId::CliAppFolderFailed, result.error.c_str()));
    }
  }
  return appFolder_;
}

int CCliContext::UsageError(const std::string& message, const char* commandName) {
  std::ostream& err = ui_.Err();
  err << message << '\n';
  if (commandName != nullptr) {
    err << TrFormat(TextId::CliSeeCommandHelp, commandName) << '\n';
  } else {
    err << Tr(TextId::CliSeeHelp) << '\n';
  }
  err.flush();
  return kExitUsage;
}

int CCliContext::OutputFailed(int error) {
  // The message appears once however many writes fail, yet every call returns kExitFailure.
  if (!outputFailureTold_) {
    outputFailureTold_ = true;
    ui_.Error(TrFormat(TextId::CliStdoutFailed, std::strerror(error)));
  }
  return kExitFailure;
}

}  // namespace sorvane::cli
