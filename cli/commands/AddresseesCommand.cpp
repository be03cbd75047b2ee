#include "cli/commands/AddresseesCommand.h"

#include <ostream>
#include <system_error>

#include "app/catalogue/Catalogue.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/DecryptCommand.h"
#include "cli/commands/HistoryCommand.h"
#include "core/container/AddresseeView.h"
#include "core/container/OwnKeys.h"

namespace sorvane::cli {

namespace fs = std::filesystem;

std::string CAddresseesCommand::Summary() const { return Tr(TextId::CliAddresseesSummary); }

std::string CAddresseesCommand::Usage() const { return Tr(TextId::CliAddresseesUsage); }

int CAddresseesCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& files = parser.Positional();
  if (files.empty()) return context.UsageError(Tr(TextId::CliNoFilesGiven), Name());

  OwnKeys own;
  const int keysRead = SelectedOwnKeys(context, own);
  if (keysRead != kExitSuccess) return keysRead;

  bool allShown = true;
  CAddresseeView view(context.Ui());
  for (const std::string& file : files) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(file), ec)) {
      context.Ui().Error(TrFormat(TextId::CliInputNotFound, file.c_str()));
      allShown = false;
      continue;
    }
    const HistoryOpen outcome = view.Open(file, own);
    if (outcome != HistoryOpen::Loaded) {
      allShown = false;
      // The table lives in the history block: without one there is nothing to list.
      if (ReportHistoryOpen(context.Ui(), file, outcome)) break;
      continue;
    }
    std::ostream& out = context.Out();
    if (files.size() > 1) out << TrFormat(TextId::CliFileHeading, file.c_str()) << '\n';
    const std::vector<std::string> headings = CAddresseeView::Headings();
    out << headings[0] << '\t' << headings[1] << '\n';
    for (const AddresseeRow& row : view.Rows()) out << row.name << '\t' << row.mail << '\n';
  }
  context.Out().flush();
  return allShown ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
