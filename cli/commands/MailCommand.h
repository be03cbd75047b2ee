#pragma once
// mail key | auth | transfer: hands keys and encrypted files to the user's mail program
// (its compose window), or saves the mail as a draft when no mail program can be started.

#include <filesystem>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane::cli {

class CCliContext;

class CMailCommand : public ICommand {
 public:
  const char* Name() const override { return "mail"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

// Puts the mail command of this run in force: option (the value of a --mail-command option,
// empty when not given), else $SORVANE_MAIL_COMMAND, else the mail program chosen in the
// desktop program's options (the settings of the application folder: a command, drafts only,
// or the desktop's mail program). The command is split at white space into the program and its
// leading arguments. false after a usage error (a command of white space only).
bool ApplyMailCommand(CCliContext& context, const std::string& option);

// Hands encrypted containers to the mail program with the subject of container mails and a
// body listing them, addressed to the given addresses (none: the user fills them in). Missing
// files are named and left out. Returns an exit code. For "encrypt --mail" and alike.
int MailContainers(CCliContext& context, const std::vector<std::filesystem::path>& containers,
                   const std::vector<std::string>& to);

}  // namespace sorvane::cli
