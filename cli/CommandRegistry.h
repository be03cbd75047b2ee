#pragma once
// The list of all sorvane-cli commands, in the order "sorvane-cli --help" shows them.

#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace sorvane::cli {

const std::vector<std::unique_ptr<ICommand>>& AllCommands();
// The command with this name, or null.
ICommand* FindCommand(const std::string& name);

}  // namespace sorvane::cli
