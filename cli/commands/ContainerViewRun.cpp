#include "cli/commands/ContainerViewRun.h"

#include <filesystem>
#include <system_error>

#include "texts/Catalogue.h"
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

int RunContainerView(CCliContext& context, const std::vector<std::string>& args, const char* commandName,
                     const ContainerView& view) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, commandName);
  const std::vector<std::string>& files = parser.Positional();
  if (files.empty()) return context.UsageError(Tr(TextId::CliNoFilesGiven), commandName);

  OwnKeys own;
  const int keysRead = SelectedOwnKeys(context, own);
  if (keysRead != kExitSuccess) return keysRead;

  bool allShown = true;
  for (const std::string& file : files) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(file), ec)) {
      context.Ui().Error(TrFormat(TextId::CliInputNotFound, file.c_str()));
      allShown = false;
      continue;
    }
    const HistoryOpen outcome = view.open(file, own);
    if (outcome != HistoryOpen::Loaded) {
      allShown = false;
      if (ReportHistoryOpen(context.Ui(), file, outcome)) break;
      continue;
    }
    std::ostream& out = context.Out();
    if (files.size() > 1) out << TrFormat(TextId::CliFileHeading, file.c_str()) << '\n';
    view.print(out);
  }
  context.Out().flush();
  return allShown ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
