/*
 * Runs the four backup actions, create, send, repair and clean, chosen by the first argument. Each
 * of the first three parses its own options, puts the mail command and the maker key override in
 * force, and loads a CKeyBackupRun from the application folder. It then makes, sends or repairs a
 * backup and prints the quoted paths it produced on the output stream. Clean only wipes the backup
 * outbox. Failures of the run end with kExitFailure, and wrong arguments with a usage error.
 */
#include "cli/commands/BackupCommand.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "cli/commands/MailCommand.h"
#include "core/keystore/BuiltInKeys.h"
#include "texts/Catalogue.h"
#include "usecases/KeyBackupRun.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// Replaces the built-in maker key for this run (tests, test installations).
constexpr const char* kMakerKeyVariable = "SORVANE_MAKER_KEY";

bool ApplyMakerKeyOverride(CCliContext& context) {
  const char* value = std::getenv(kMakerKeyVariable);
  // An unset or empty variable keeps the built-in key; a path that cannot be loaded is reported
  // and stops the action.
  if (value == nullptr || *value == '\0') return true;
  if (LoadBuiltInKeyOverride(kMakerSupportKeyId, fs::path(value))) return true;
  context.Ui().Error(TrFormat(TextId::CliBackupMakerKeyBad, value));
  return false;
}

// Returns kExitSuccess after a valid parse. Callers go on only on a zero result, so kExitSuccess
// has to stay 0.
int ParseOrUsage(CCliContext& context, CArgumentParser& parser,
                 const std::vector<std::string>& args, size_t maxPositional, const char* name) {
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, name);
  // With maxPositional 0 the first positional is named as unexpected; with 1, the second is.
  if (parser.Positional().size() > maxPositional) {
    return context.UsageError(
        TrFormat(TextId::CliUnexpectedArgument, parser.Positional()[maxPositional].c_str()), name);
  }
  return kExitSuccess;
}

// Puts the mail command and the maker key of this run in force. kExitSuccess, or the exit
// code after a message.
int ApplyRunOptions(CCliContext& context, const std::string& mailCommand) {
  // A bad mail command is a usage error and is checked before the maker key, whose failure is a
  // plain failure.
  if (!ApplyMailCommand(context, mailCommand)) return kExitUsage;
  if (!ApplyMakerKeyOverride(context)) return kExitFailure;
  return kExitSuccess;
}

bool Loaded(usecases::CKeyBackupRun& run) {
  return run.Load() == usecases::CKeyBackupRun::Status::Ready;
}

void PrintKeptContainer(CCliContext& context, const usecases::CKeyBackupRun::Result& result) {
  // Nothing is printed when no container was kept; otherwise its path goes to the output stream
  // and the hint goes through the user interface.
  if (result.keptContainer.empty()) return;
  context.Out() << QuotedPath(result.keptContainer) << '\n';
  context.Ui().Inform(Tr(TextId::CliBackupCleanHint));
}

}  // namespace

std::string CBackupCommand::Summary() const { return Tr(TextId::CliBackupSummary); }

std::string CBackupCommand::Usage() const { return Tr(TextId::CliBackupUsage); }

int CBackupCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return context.UsageError(Tr(TextId::CliBackupMissingAction), Name());
  const std::string& action = args[0];
  // The remaining arguments go to the action without the action word.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (action == "create") return Create(context, rest);
  if (action == "send") return Send(context, rest);
  if (action == "repair") return Repair(context, rest);
  if (action == "clean") return Clean(context, rest);
  return context.UsageError(TrFormat(TextId::CliBackupUnknownAction, action.c_str()), Name());
}

int CBackupCommand::Create(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--key", true);
  parser.Option("--mail-command", true);
  if (const int parsed = ParseOrUsage(context, parser, args, 0, Name())) return parsed;

  if (const int applied = ApplyRunOptions(context, parser.Value("--mail-command"))) return applied;
  usecases::CKeyBackupRun run(context.Ui(), context.ApplicationFolder());
  if (!Loaded(run)) return kExitFailure;
  if (parser.Has("--key")) {
    std::error_code ec;
    // A relative --key path is made absolute against the current folder before the run uses it.
    run.UsePrivateKeyFile(fs::absolute(parser.Value("--key"), ec));
  }
  // Whether it came from --key or from the loaded setup, a run with no private key file stops
  // here.
  if (run.Setup().privateKeyFile.empty()) {
    context.Ui().Error(Tr(TextId::CliBackupNoPrivateKey));
    return kExitFailure;
  }

  const usecases::CKeyBackupRun::Result result = run.Create();
  std::ostream& out = context.Out();
  // Each half is printed only when the run produced it, so a partial result still shows its files,
  // while the exit code follows succeeded.
  if (!result.userHalf.empty()) {
    out << TrFormat(TextId::CliBackupUserHalf, QuotedPath(result.userHalf).c_str()) << '\n';
  }
  if (!result.makerHalf.empty()) {
    out << TrFormat(TextId::CliBackupMakerHalf, QuotedPath(result.makerHalf).c_str()) << '\n';
  }
  PrintKeptContainer(context, result);
  return result.succeeded ? kExitSuccess : kExitFailure;
}

int CBackupCommand::Send(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--mail-command", true);
  if (const int parsed = ParseOrUsage(context, parser, args, 1, Name())) return parsed;

  if (const int applied = ApplyRunOptions(context, parser.Value("--mail-command"))) return applied;
  usecases::CKeyBackupRun run(context.Ui(), context.ApplicationFolder());
  if (!Loaded(run)) return kExitFailure;
  fs::path half;
  // Without a positional, the empty path is passed to SendMakerHalf as it is.
  if (!parser.Positional().empty()) {
    std::error_code ec;
    half = fs::absolute(parser.Positional()[0], ec);
  }
  const usecases::CKeyBackupRun::SendResult sent = run.SendMakerHalf(half);
  switch (sent.check) {
    case usecases::CKeyBackupRun::HalfCheck::Sendable:
      break;
    // A user half is refused with a message naming it; an unreadable half ends without a message
    // from this command.
    case usecases::CKeyBackupRun::HalfCheck::UserHalf:
      context.Ui().Error(TrFormat(TextId::CliBackupUserHalfNotSent, sent.half.string().c_str()));
      return kExitFailure;
    case usecases::CKeyBackupRun::HalfCheck::Unreadable:
      return kExitFailure;
  }
  PrintKeptContainer(context, sent.result);
  return sent.result.succeeded ? kExitSuccess : kExitFailure;
}

int CBackupCommand::Repair(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--fragment", false);
  parser.Option("--mail-command", true);
  if (const int parsed = ParseOrUsage(context, parser, args, 0, Name())) return parsed;

  if (const int applied = ApplyRunOptions(context, parser.Value("--mail-command"))) return applied;
  usecases::CKeyBackupRun run(context.Ui(), context.ApplicationFolder());
  if (!Loaded(run)) return kExitFailure;

  // --fragment is a switch without a value, and it replaces the repair request entirely.
  if (parser.Has("--fragment")) {
    // The repair window: "keyFragment.vbky" of the application folder goes as it is (it stays).
    return run.AskAndSendRepairFragment() ? kExitSuccess : kExitFailure;
  }

  const usecases::CKeyBackupRun::Result result = run.RequestRepair();
  PrintKeptContainer(context, result);
  return result.succeeded ? kExitSuccess : kExitFailure;
}

int CBackupCommand::Clean(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  if (const int parsed = ParseOrUsage(context, parser, args, 0, Name())) return parsed;
  const fs::path appFolder = context.ApplicationFolder();
  // An empty application folder ends with failure and no message from this command.
  if (appFolder.empty()) return kExitFailure;

  const usecases::OutboxCleanup cleanup = usecases::CleanBackupOutbox(appFolder);
  for (const fs::path& file : cleanup.wiped) {
    context.Out() << TrFormat(TextId::CliBackupWiped, QuotedPath(file).c_str()) << '\n';
  }
  for (const fs::path& file : cleanup.failed) {
    context.Ui().Error(TrFormat(TextId::WipeFailed, file.string().c_str()));
  }
  // The empty-outbox notice is shown only when nothing was wiped and nothing failed.
  if (cleanup.wiped.empty() && cleanup.failed.empty()) {
    context.Ui().Inform(Tr(TextId::CliBackupOutboxEmpty));
  }
  // Any failed wipe makes the whole clean fail, even when other wipes succeeded.
  return cleanup.failed.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
