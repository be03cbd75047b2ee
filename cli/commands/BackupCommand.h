#pragma once
// backup create [--key FILE] | backup repair: key backup by half keys.
//
// create splits the own private-key file (the settings' private key, or FILE) into the
// user's half and the maker's half in the application folder and prints their paths; the
// question whether to send the maker's half is answered like every question (--yes/--no).
// repair composes the repair request mail with "keyFragment.vbky" of the application folder.

#include <string>

#include "cli/Command.h"

namespace sorvane::cli {

class CBackupCommand : public ICommand {
 public:
  const char* Name() const override { return "backup"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;

 private:
  int Create(CCliContext& context, const std::vector<std::string>& args);
  int Repair(CCliContext& context, const std::vector<std::string>& args);
};

}  // namespace sorvane::cli
