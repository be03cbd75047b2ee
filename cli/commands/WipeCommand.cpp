#include "cli/commands/WipeCommand.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "core/files/FolderCollector.h"
#include "core/files/WipeReport.h"
#include "texts/Catalogue.h"
#include "usecases/OwnKeyStoreArea.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// Answers of the confirmation, in the order of its buttons.
enum WipeAnswer { kWipeYes = 0, kWipeAll = 1, kWipeNo = 2, kWipeAbort = 3 };

}  // namespace

std::string CWipeCommand::Summary() const { return Tr(TextId::CliWipeSummary); }

std::string CWipeCommand::Usage() const { return Tr(TextId::CliWipeUsage); }

int CWipeCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty())
    return context.UsageError(Tr(TextId::CliWipeMissingPath), Name());
  CTerminalUserInterface& ui = context.Ui();

  // Every file to wipe, and the folders to remove once they are empty (parents first).
  bool failed = false;
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
  for (const std::string& text : parser.Positional()) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(text), ec);
    if (ec) path = fs::path(text);
    path = path.lexically_normal();
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) {
      ui.Error(TrFormat(TextId::FileNotFound, path.string().c_str()));
      failed = true;
    } else if (status.type() == fs::file_type::regular) {
      files.push_back(path);
    } else if (status.type() == fs::file_type::directory) {
      folders.push_back(path);
      CFolderCollector collector(&ui);
      collector.Collect(path, true, files, &folders);
      for (const fs::path& unreadable : collector.UnreadableFolders()) {
        ui.Error(TrFormat(TextId::CannotOpenFile, unreadable.string().c_str()));
        failed = true;
      }
    } else {
      ui.Error(TrFormat(TextId::CliWipeNotAFile, path.string().c_str()));
      failed = true;
    }
  }

  // The own key store is never wiped: its files are left out with one message, and the run
  // fails since not everything named was wiped.
  const CKeyStoreArea keyStore = usecases::OwnKeyStoreArea(context.ApplicationFolder());
  const size_t named = files.size();
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const fs::path& file) { return keyStore.Holds(file); }),
              files.end());
  if (files.size() != named) {
    ui.Warn(TrFormat(TextId::KeyStoreFilesLeftOut, static_cast<int>(named - files.size())));
    failed = true;
  }

  const std::vector<std::string> buttons = {Tr(TextId::ButtonYes), Tr(TextId::ButtonDeleteAll),
                                            Tr(TextId::ButtonNo), Tr(TextId::ButtonAbort)};
  std::ostream& out = context.Out();
  bool all = false;
  bool stopped = false;
  uint64_t done = 0;
  for (const fs::path& file : files) {
    ui.Progress(done, files.size(), Tr(TextId::CliWipeProgress));
    ++done;
    if (!all) {
      const int answer =
          ui.AskChoice(Tr(TextId::TitleConfirmation),
                       std::string(Tr(TextId::ConfirmWipeFile)) + "\n" + file.string(), buttons);
      if (answer == kWipeNo) continue;
      if (answer != kWipeYes && answer != kWipeAll) {
        stopped = true;
        break;
      }
      all = answer == kWipeAll;
    }
    if (WipeAndReport(ui, file)) {
      out << TrFormat(TextId::CliWipeDone, QuotedPath(file).c_str()) << '\n';
    } else {
      failed = true;
    }
  }
  ui.Progress(done, files.size(), Tr(TextId::CliWipeProgress));

  // Folders left empty go too, the deepest first; one that still holds anything stays. After
  // a stop nothing more is removed.
  for (auto it = folders.rbegin(); !stopped && it != folders.rend(); ++it) {
    std::error_code ec;
    if (fs::is_empty(*it, ec) && !ec) fs::remove(*it, ec);
  }
  return failed || stopped ? kExitFailure : kExitSuccess;
}

}  // namespace sorvane::cli
