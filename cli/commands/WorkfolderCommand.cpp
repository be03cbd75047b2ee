/*
 * Runs the work folder's encrypt or decrypt transition on demand and reports it. Run accepts
 * exactly one action word and an optional non-empty --folder, then hands the key store session to
 * CWorkFolderRun; an absent --folder reaches the run as an empty string. Any status other than Ran
 * ends the command early, with its own message or none. After a run, left-out files are listed as
 * warnings, and counts are printed only for a Done or Stopped report.
 */
#include "cli/commands/WorkfolderCommand.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "core/container/WorkFolder.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/WorkFolderRun.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;
using Outcome = WorkFolderReport::Outcome;

// Warns about every path the run left out, grouped by reason: unreadable folders get the
// cannot-open text; read-only, in-use, not-encrypted and wipe-failed files get the left-out text;
// failed decryptions and failed container removals get the not-decrypted text.
void ListLeftOut(CCliContext& context, const WorkFolderReport& report) {
  for (const fs::path& folder : report.unreadableFolders)
    context.Ui().Warn(TrFormat(TextId::CannotOpenFile, folder.string().c_str()));
  for (const auto* list :
       {&report.readOnly, &report.inUse, &report.notEncrypted, &report.wipeFailed}) {
    for (const fs::path& file : *list)
      context.Ui().Warn(TrFormat(TextId::CliWorkfolderLeftOut, file.string().c_str()));
  }
  for (const auto* list : {&report.notDecrypted, &report.removeFailed}) {
    for (const fs::path& file : *list)
      context.Ui().Warn(TrFormat(TextId::CliWorkfolderNotDecrypted, file.string().c_str()));
  }
}

}  // namespace

std::string CWorkfolderCommand::Summary() const { return Tr(TextId::CliWorkfolderSummary); }

std::string CWorkfolderCommand::Usage() const { return Tr(TextId::CliWorkfolderUsage); }

int CWorkfolderCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--folder", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty())
    return context.UsageError(Tr(TextId::CliWorkfolderMissingAction), Name());
  if (parser.Positional().size() > 1)
    return context.UsageError(
        TrFormat(TextId::CliUnexpectedArgument, parser.Positional()[1].c_str()), Name());
  const std::string& action = parser.Positional()[0];
  // encrypt is true only for the exact lower-case word; anything but encrypt or decrypt is
  // rejected next.
  const bool encrypt = action == "encrypt";
  if (!encrypt && action != "decrypt")
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, action.c_str()), Name());
  // An empty --folder value is refused because the run would receive the same empty string as when
  // the option is absent.
  if (parser.Has("--folder") && parser.Value("--folder").empty())
    return context.UsageError(TrFormat(TextId::CliOptionNeedsValue, "--folder"), Name());

  const std::string folder = parser.Has("--folder") ? parser.Value("--folder") : std::string();
  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  usecases::CWorkFolderRun run(context.Ui(), session);
  const usecases::WorkFolderOutcome outcome = encrypt ? run.Encrypt(folder) : run.Decrypt(folder);
  switch (outcome.status) {
    case usecases::WorkFolderOutcome::Status::Ran:
      break;
    case usecases::WorkFolderOutcome::Status::NoFolder:
      // NoFolder is reported as a usage error naming the command, not as a plain failure.
      return context.UsageError(Tr(TextId::CliWorkfolderNoFolder), Name());
    case usecases::WorkFolderOutcome::Status::KeyPairMissing:
      context.Ui().Error(TrFormat(TextId::CliWorkfolderKeyPairMissing,
                                  session.Keys().PublicKeyPath().string().c_str(),
                                  session.Keys().PrivateKeyPath().string().c_str()));
      return kExitFailure;
    case usecases::WorkFolderOutcome::Status::SessionFailed:
    // These two statuses show no message here before failing.
    case usecases::WorkFolderOutcome::Status::NoKeyPair:
      return kExitFailure;
  }

  const WorkFolderReport& report = outcome.report;
  ListLeftOut(context, report);
  // Counts are printed for a finished or stopped run; other outcomes print only the warnings
  // above.
  if (report.outcome == Outcome::Done || report.outcome == Outcome::Stopped) {
    if (encrypt) {
      context.Out() << TrFormat(TextId::CliWorkfolderEncrypted, static_cast<int>(report.encrypted),
                                static_cast<int>(report.wiped))
                    << '\n';
    } else {
      context.Out() << TrFormat(TextId::CliWorkfolderDecrypted, static_cast<int>(report.containers),
                                static_cast<int>(report.decrypted),
                                static_cast<int>(report.containersRemoved))
                    << '\n';
    }
  }
  // The exit status is decided by outcome.Succeeded, separately from the report outcome tested
  // above.
  return outcome.Succeeded() ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
