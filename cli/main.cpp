// sorvane-cli: the program's operations for the terminal and for scripts.

#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/CommandLine.h"
#include "cli/InterruptCleanup.h"
#include "cli/TerminalUserInterface.h"

int main(int argc, char** argv) {
  sorvane::cli::InstallInterruptCleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto ui = sorvane::cli::CTerminalUserInterface::ForProcess();
  sorvane::cli::CCliContext context(*ui);
  return sorvane::cli::RunCommandLine(context, args);
}
