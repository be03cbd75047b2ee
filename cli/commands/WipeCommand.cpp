/*
 * Wipes the paths given on the command line through usecases::WipeFiles, printing one line for
 * each file the callback reports as done. At least one positional path is required, and the exit
 * status follows WipeOutcome::Succeeded.
 */
#include "cli/commands/WipeCommand.h"

#include <filesystem>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "texts/Catalogue.h"
#include "usecases/WipeFiles.h"

namespace sorvane::cli {

namespace fs = std::filesystem;

std::string CWipeCommand::Summary() const { return Tr(TextId::CliWipeSummary); }

std::string CWipeCommand::Usage() const { return Tr(TextId::CliWipeUsage); }

int CWipeCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty())
    return context.UsageError(Tr(TextId::CliWipeMissingPath), Name());
  std::ostream& out = context.Out();
  const usecases::WipeOutcome outcome = usecases::WipeFiles(
      context.Ui(), context.ApplicationFolder(), parser.Positional(), [&out](const fs::path& file) {
        out << TrFormat(TextId::CliWipeDone, QuotedPath(file).c_str()) << '\n';
      });
  return outcome.Succeeded() ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
