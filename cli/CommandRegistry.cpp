/*
 * Owns the one set of command objects, built on the first call to AllCommands and kept until the
 * program ends. FindCommand and the general help both read that list, so the order of registration
 * is the order of the help listing.
 */
#include "cli/CommandRegistry.h"

// One include and one registration line per command.
#include "cli/commands/AddresseesCommand.h"
#include "cli/commands/AuthCommand.h"
#include "cli/commands/AuthHistoryCommand.h"
#include "cli/commands/BackupCommand.h"
#include "cli/commands/DecryptCommand.h"
#include "cli/commands/EncryptCommand.h"
#include "cli/commands/HistoryCommand.h"
#include "cli/commands/KeygenCommand.h"
#include "cli/commands/KeypairCommand.h"
#include "cli/commands/MailCommand.h"
#include "cli/commands/QrCommand.h"
#include "cli/commands/RecipientsCommand.h"
#include "cli/commands/SelectCommand.h"
#include "cli/commands/ServiceCommand.h"
#include "cli/commands/StatusCommand.h"
#include "cli/commands/SweepCommand.h"
#include "cli/commands/WipeCommand.h"
#include "cli/commands/WorkfolderCommand.h"

namespace sorvane::cli {
namespace {

// Adding a command takes its include above and one push_back here, placed where it should appear
// in the help.
std::vector<std::unique_ptr<ICommand>> MakeCommands() {
  std::vector<std::unique_ptr<ICommand>> commands;
  commands.push_back(std::make_unique<CKeypairCommand>());
  commands.push_back(std::make_unique<CBackupCommand>());
  commands.push_back(std::make_unique<CQrCommand>());
  commands.push_back(std::make_unique<CServiceCommand>());
  commands.push_back(std::make_unique<CMailCommand>());
  commands.push_back(std::make_unique<CKeygenCommand>());
  commands.push_back(std::make_unique<CSelectCommand>());
  commands.push_back(std::make_unique<CStatusCommand>());
  commands.push_back(std::make_unique<CAuthCommand>());
  commands.push_back(std::make_unique<CRecipientsCommand>());
  commands.push_back(std::make_unique<CAuthHistoryCommand>());
  commands.push_back(std::make_unique<CSweepCommand>());
  commands.push_back(std::make_unique<CWipeCommand>());
  commands.push_back(std::make_unique<CEncryptCommand>());
  commands.push_back(std::make_unique<CDecryptCommand>());
  commands.push_back(std::make_unique<CHistoryCommand>());
  commands.push_back(std::make_unique<CAddresseesCommand>());
  commands.push_back(std::make_unique<CWorkfolderCommand>());
  return commands;
}

}  // namespace

const std::vector<std::unique_ptr<ICommand>>& AllCommands() {
  // A function-local static is initialised once, on first use, and thread-safely in C++11. So no
  // command object exists before something asks for the list.
  static const std::vector<std::unique_ptr<ICommand>> commands = MakeCommands();
  return commands;
}

ICommand* FindCommand(const std::string& name) {
  for (const auto& command : AllCommands()) {
    // The comparison with Name() is exact and case-sensitive. The returned pointer is owned by the
    // static list and stays valid for the rest of the run.
    if (name == command->Name()) return command.get();
  }
  return nullptr;
}

}  // namespace sorvane::cli
