#pragma once
// backup create | send | repair | clean: key backup by half keys.
//
// create splits the own private-key file (the settings' private key, or --key FILE) into the
// user's half and the maker's half in the application folder and prints their paths; the
// question whether to send the maker's half is answered like every question (--yes/--no).
// send encrypts the maker's half for the maker's support key, mails it and wipes the half.
// repair mails the user's half, encrypted, for a repair (the half stays); with --fragment it
// composes the repair window's mail with "keyFragment.vbky" instead. clean wipes the
// containers that were left for a mail program in the outbox.
//
// $SORVANE_MAKER_KEY names a public-key file used in place of the built-in maker key (tests,
// test installations).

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
  int Send(CCliContext& context, const std::vector<std::string>& args);
  int Repair(CCliContext& context, const std::vector<std::string>& args);
  int Clean(CCliContext& context, const std::vector<std::string>& args);
};

}  // namespace sorvane::cli
