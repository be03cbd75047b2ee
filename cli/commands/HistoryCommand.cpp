#include "cli/commands/HistoryCommand.h"

#include <ostream>
#include <system_error>

#include "app/catalogue/Catalogue.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/DecryptCommand.h"
#include "core/container/HistoryView.h"
#include "core/container/OwnKeys.h"

namespace sorvane::cli {

namespace fs = std::filesystem;

bool ReportHistoryOpen(IUserInterface& ui, const std::string& container, HistoryOpen outcome) {
  switch (outcome) {
    case HistoryOpen::Loaded:
    case HistoryOpen::Skipped:
      return false;
    case HistoryOpen::NoHistory:
      ui.Warn(TrFormat(TextId::ViewNoHistory, container.c_str()));
      return false;
    case HistoryOpen::Unreadable:
      ui.Error(TrFormat(TextId::ViewHistoryUnreadable, container.c_str()));
      return false;
    case HistoryOpen::Stopped:
    case HistoryOpen::Expired:
      return true;
  }
  return false;
}

std::string CHistoryCommand::Summary() const { return Tr(TextId::CliHistorySummary); }

std::string CHistoryCommand::Usage() const { return Tr(TextId::CliHistoryUsage); }

int CHistoryCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& files = parser.Positional();
  if (files.empty()) return context.UsageError(Tr(TextId::CliNoFilesGiven), Name());

  OwnKeys own;
  const int keysRead = SelectedOwnKeys(context, own);
  if (keysRead != kExitSuccess) return keysRead;

  bool allShown = true;
  CHistoryView view(context.Ui());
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
      if (ReportHistoryOpen(context.Ui(), file, outcome)) break;
      continue;
    }
    std::ostream& out = context.Out();
    if (files.size() > 1) out << TrFormat(TextId::CliFileHeading, file.c_str()) << '\n';
    out << Tr(TextId::ViewLimitLabel) << ": " << view.LimitText() << '\n';
    out << Tr(TextId::ViewColumnTime) << '\t' << Tr(TextId::ViewColumnOperation) << '\t'
        << Tr(TextId::ViewColumnUserName) << '\t' << Tr(TextId::ViewColumnMail) << '\n';
    for (const HistoryRow& row : view.Rows()) {
      out << row.timeText << '\t' << row.operationText << '\t' << row.name << '\t' << row.mail << '\n';
    }
  }
  context.Out().flush();
  return allShown ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
