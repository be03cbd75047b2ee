/*
 * Runs the history command through the shared container-view run. A CHistoryView opens each named
 * container with the own keys, and the print function writes its decryption limit, then a heading
 * row and one tab-separated line per recorded operation.
 */
#include "cli/commands/HistoryCommand.h"

#include <ostream>

#include "cli/CliContext.h"
#include "cli/commands/ContainerViewRun.h"
#include "core/container/HistoryView.h"
#include "core/container/OwnKeys.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {

std::string CHistoryCommand::Summary() const { return Tr(TextId::CliHistorySummary); }

std::string CHistoryCommand::Usage() const { return Tr(TextId::CliHistoryUsage); }

int CHistoryCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CHistoryView view(context.Ui());
  ContainerView shown;
  // Both lambdas capture the same local view by reference, so print shows what the last successful
  // Open loaded. The view outlives RunContainerView because it lives in Run.
  shown.open = [&view](const std::filesystem::path& file, const OwnKeys& own) {
    return view.Open(file, own);
  };
  shown.print = [&view](std::ostream& out) {
    out << Tr(TextId::ViewLimitLabel) << ": " << view.LimitText() << '\n';
    out << Tr(TextId::ViewColumnTime) << '\t' << Tr(TextId::ViewColumnOperation) << '\t'
        << Tr(TextId::ViewColumnUserName) << '\t' << Tr(TextId::ViewColumnMail) << '\n';
    for (const HistoryRow& row : view.Rows()) {
      out << row.timeText << '\t' << row.operationText << '\t' << row.name << '\t' << row.mail
          << '\n';
    }
  };
  return RunContainerView(context, args, Name(), shown);
}

}  // namespace sorvane::cli
