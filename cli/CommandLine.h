#pragma once
// The whole command line of sorvane-cli: global options, then a command and its arguments.

#include <string>
#include <vector>

#include "cli/CliContext.h"

namespace sorvane::cli {

// Runs the command line (without the program name) and returns the exit code.
int RunCommandLine(CCliContext& context, const std::vector<std::string>& args);

// The text of "sorvane-cli --help".
std::string GeneralHelp();

}  // namespace sorvane::cli
