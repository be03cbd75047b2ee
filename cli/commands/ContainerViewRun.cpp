/*
 * Parses the command's arguments, loads the own keys once and then, for each named container,
 * opens it with the caller's open function and prints it with the caller's print function, so the
 * container-view commands share one run. A container that is not shown makes the exit code a
 * failure. The loop stops early only when the view reports that the run ended.
 */
#include "cli/commands/ContainerViewRun.h"

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {

int RunContainerView(CCliContext& context, const std::vector<std::string>& args,
                     const char* commandName, const ContainerView& view) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, commandName);
  const std::vector<std::string>& files = parser.Positional();
  if (files.empty()) return context.UsageError(Tr(TextId::CliNoFilesGiven), commandName);

  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  usecases::CContainerViews views(context.Ui(), session);
  // Without own keys no container can be opened; only the case of keys that exist but cannot be
  // read gets a message here.
  if (!views.LoadOwnKeys()) {
    if (views.OwnKeysUnreadable()) context.Ui().Error(Tr(TextId::CliNoOwnKeyPair));
    return kExitFailure;
  }

  bool allShown = true;
  for (const std::string& file : files) {
    const usecases::CContainerViews::Shown shown = views.Open(file, view.open);
    // Only NotAFile is reported here. Every result other than Opened counts as a failure, and
    // RunEnded leaves the remaining files unopened.
    if (shown == usecases::CContainerViews::Shown::NotAFile) {
      context.Ui().Error(TrFormat(TextId::CliInputNotFound, file.c_str()));
    }
    if (shown != usecases::CContainerViews::Shown::Opened) {
      allShown = false;
      if (shown == usecases::CContainerViews::Shown::RunEnded) break;
      continue;
    }
    std::ostream& out = context.Out();
    // A file heading appears only when several files were named, so a single file's output is just
    // the view.
    if (files.size() > 1) out << TrFormat(TextId::CliFileHeading, file.c_str()) << '\n';
    view.print(out);
  }
  context.Out().flush();
  return allShown ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
