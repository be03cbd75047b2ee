#include "cli/CommandRegistry.h"

// One include and one registration line per command.
#include "cli/commands/KeypairCommand.h"
#include "cli/commands/ServiceCommand.h"
#include "cli/commands/MailCommand.h"

namespace sorvane::cli {
namespace {

std::vector<std::unique_ptr<ICommand>> MakeCommands() {
  std::vector<std::unique_ptr<ICommand>> commands;
  commands.push_back(std::make_unique<CKeypairCommand>());
  commands.push_back(std::make_unique<CServiceCommand>());
  commands.push_back(std::make_unique<CMailCommand>());
  return commands;
}

}  // namespace

const std::vector<std::unique_ptr<ICommand>>& AllCommands() {
  static const std::vector<std::unique_ptr<ICommand>> commands = MakeCommands();
  return commands;
}

ICommand* FindCommand(const std::string& name) {
  for (const auto& command : AllCommands()) {
    if (name == command->Name()) return command.get();
  }
  return nullptr;
}

}  // namespace sorvane::cli
