#pragma once
// One subcommand of sorvane-cli. Each lives in cli/commands/<Name>Command.{h,cpp} and is listed
// once in CommandRegistry.cpp.

#include <string>
#include <vector>

namespace sorvane::cli {

class CCliContext;

// Exit codes of every command.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,  // the operation failed (a message says why)
  kExitUsage = 2,    // the command line was wrong, or a question needed --yes/--no
};

class ICommand {
 public:
  virtual ~ICommand() = default;
  // The word that selects the command on the command line.
  virtual const char* Name() const = 0;
  // One line for the command list of "sorvane-cli --help" (catalogue text).
  virtual std::string Summary() const = 0;
  // The full usage text shown by "sorvane-cli <command> --help" (catalogue text).
  virtual std::string Usage() const = 0;
  // Runs the command with the arguments after its name; returns an ExitCode.
  virtual int Run(CCliContext& context, const std::vector<std::string>& args) = 0;
};

}  // namespace sorvane::cli
