#include "cli/commands/BackupCommand.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "texts/Catalogue.h"
#include "settings/SettingsStore.h"
#include "backup/HalfKeyFile.h"
#include "backup/KeyBackup.h"
#include "backup/KeyRepair.h"
#include "backup/MakerHandOff.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/KeyStoreSession.h"
#include "cli/commands/MailCommand.h"
#include "core/keystore/BuiltInKeys.h"
#include "platform/AppFolder.h"
#include "platform/PathQueries.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// Replaces the built-in maker key for this run (tests, test installations).
constexpr const char* kMakerKeyVariable = "SORVANE_MAKER_KEY";

bool ApplyMakerKeyOverride(CCliContext& context) {
  const char* value = std::getenv(kMakerKeyVariable);
  if (value == nullptr || *value == '\0') return true;
  if (LoadBuiltInKeyOverride(kMakerSupportKeyId, fs::path(value))) return true;
  context.Ui().Error(TrFormat(TextId::CliBackupMakerKeyBad, value));
  return false;
}

int ParseOrUsage(CCliContext& context, CArgumentParser& parser, const std::vector<std::string>& args,
                 size_t maxPositional, const char* name) {
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, name);
  if (parser.Positional().size() > maxPositional) {
    return context.UsageError(
        TrFormat(TextId::CliUnexpectedArgument, parser.Positional()[maxPositional].c_str()), name);
  }
  return kExitSuccess;
}

// Everything a backup command works with: the settings (with the installation identifier,
// made and saved on first use), the selected key pair and the operations wired to the
// encryption job, the mail program and secure deletion.
struct BackupRun {
  explicit BackupRun(CCliContext& context) : session(context) {}

  int Load(CCliContext& context, const std::string& mailCommand) {
    if (!ApplyMailCommand(context, mailCommand)) return kExitUsage;
    if (!ApplyMakerKeyOverride(context)) return kExitFailure;
    const int loaded = session.Load();
    if (loaded != kExitSuccess) return loaded;
    const fs::path settingsFile = SettingsFilePath(session.AppFolder());
    if (session.Store().InstallationIdCreated() && !session.Store().Save(settingsFile)) {
      context.Ui().Error(TrFormat(TextId::CannotWriteFile, settingsFile.string().c_str()));
      return kExitFailure;
    }
    CKeyManager& keys = session.Keys();
    setup.appFolder = session.AppFolder();
    setup.installationId = session.Store().Values().installationId;
    setup.privateKeyFile = keys.PrivateKeyPath();
    setup.recoveryMailbox = CurrentMailSettings().keyRecoveryMailbox;

    handOff = MakerHandOffFor(keys, session.AppFolder(), CurrentMailSettings());
    return kExitSuccess;
  }

  CKeyBackup Make(CCliContext& context) {
    return CKeyBackup(context.Ui(), setup, MakeKeyBackupOperations(context.Ui(), handOff));
  }

  CKeyStoreSession session;
  KeyBackupSetup setup;
  MakerHandOffSetup handOff;
};

void PrintKeptContainer(CCliContext& context, const CKeyBackup& backup) {
  if (backup.KeptContainer().empty()) return;
  context.Out() << backup.KeptContainer().string() << '\n';
  context.Ui().Inform(Tr(TextId::CliBackupCleanHint));
}

}  // namespace

std::string CBackupCommand::Summary() const { return Tr(TextId::CliBackupSummary); }

std::string CBackupCommand::Usage() const { return Tr(TextId::CliBackupUsage); }

int CBackupCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return context.UsageError(Tr(TextId::CliBackupMissingAction), Name());
  const std::string& action = args[0];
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

  BackupRun run(context);
  if (const int loaded = run.Load(context, parser.Value("--mail-command"))) return loaded;
  if (parser.Has("--key")) {
    std::error_code ec;
    run.setup.privateKeyFile = fs::absolute(parser.Value("--key"), ec);
  }
  if (run.setup.privateKeyFile.empty()) {
    context.Ui().Error(Tr(TextId::CliBackupNoPrivateKey));
    return kExitFailure;
  }

  CKeyBackup backup = run.Make(context);
  const CreateBackupOutcome outcome = backup.CreateBackup(true);
  std::ostream& out = context.Out();
  if (PathExists(backup.Paths().userHalf)) {
    out << TrFormat(TextId::CliBackupUserHalf, backup.Paths().userHalf.string().c_str()) << '\n';
  }
  if (PathExists(backup.Paths().makerHalf)) {
    out << TrFormat(TextId::CliBackupMakerHalf, backup.Paths().makerHalf.string().c_str())
        << '\n';
  }
  PrintKeptContainer(context, backup);
  switch (outcome) {
    case CreateBackupOutcome::Created:
    case CreateBackupOutcome::CreatedAndSent:
    case CreateBackupOutcome::PendingSent:
    case CreateBackupOutcome::PendingKept:
    case CreateBackupOutcome::OverwriteDeclined:
      return kExitSuccess;
    case CreateBackupOutcome::CreatedSendFailed:
    case CreateBackupOutcome::PendingSendFailed:
    case CreateBackupOutcome::Failed:
      break;
  }
  return kExitFailure;
}

int CBackupCommand::Send(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--mail-command", true);
  if (const int parsed = ParseOrUsage(context, parser, args, 1, Name())) return parsed;

  BackupRun run(context);
  if (const int loaded = run.Load(context, parser.Value("--mail-command"))) return loaded;
  CKeyBackup backup = run.Make(context);

  fs::path half = backup.Paths().makerHalf;
  if (!parser.Positional().empty()) {
    std::error_code ec;
    half = fs::absolute(parser.Positional()[0], ec);
  }
  // Sending wipes the half: the user's own half must never go this way.
  const std::string name = half.filename().string();
  const std::string userSuffix = kUserHalfSuffix;
  if ((!backup.Paths().userHalf.empty() && half == backup.Paths().userHalf) ||
      (name.size() >= userSuffix.size() &&
       name.compare(name.size() - userSuffix.size(), userSuffix.size(), userSuffix) == 0)) {
    context.Ui().Error(TrFormat(TextId::CliBackupUserHalfNotSent, half.string().c_str()));
    return kExitFailure;
  }
  // Only a readable half key is worth encrypting and mailing.
  CBigNum value;
  const HalfKeyStatus status = half.empty() ? HalfKeyStatus::Missing : ReadHalfKeyFile(half, value);
  if (status != HalfKeyStatus::Ok) {
    context.Ui().Error(HalfKeyStatusText(status, half));
    return kExitFailure;
  }

  const SendOutcome sent = backup.SendHalf(half, HalfKeyKind::Backup);
  PrintKeptContainer(context, backup);
  return WasSent(sent) ? kExitSuccess : kExitFailure;
}

int CBackupCommand::Repair(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--fragment", false);
  parser.Option("--mail-command", true);
  if (const int parsed = ParseOrUsage(context, parser, args, 0, Name())) return parsed;

  BackupRun run(context);
  if (const int loaded = run.Load(context, parser.Value("--mail-command"))) return loaded;

  if (parser.Has("--fragment")) {
    // The repair window: "keyFragment.vbky" of the application folder goes as it is (it stays).
    bool mailFailed = false;
    const MailSettings mail = run.handOff.mail;
    CKeyRepair repair(context.Ui(), run.setup.appFolder, run.setup.recoveryMailbox,
                      [&](const BackupMail& message) {
                        mailFailed = HandOverBackupMail(context.Ui(), mail, message) ==
                                     MailHandOff::Failed;
                        return !mailFailed;
                      });
    repair.Run();
    return mailFailed ? kExitFailure : kExitSuccess;
  }

  CKeyBackup backup = run.Make(context);
  const RepairRequestOutcome outcome = backup.RequestRepair();
  PrintKeptContainer(context, backup);
  switch (outcome) {
    case RepairRequestOutcome::Sent:
    case RepairRequestOutcome::Declined:
      return kExitSuccess;
    case RepairRequestOutcome::HalfMissing:
    case RepairRequestOutcome::HalfDamaged:
    case RepairRequestOutcome::SendFailed:
      break;
  }
  return kExitFailure;
}

int CBackupCommand::Clean(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  if (const int parsed = ParseOrUsage(context, parser, args, 0, Name())) return parsed;
  const fs::path appFolder = context.ApplicationFolder();
  if (appFolder.empty()) return kExitFailure;

  std::vector<fs::path> failed;
  const std::vector<fs::path> wiped = ClearBackupOutbox(appFolder, failed);
  for (const fs::path& file : wiped) {
    context.Out() << TrFormat(TextId::CliBackupWiped, file.string().c_str()) << '\n';
  }
  for (const fs::path& file : failed) {
    context.Ui().Error(TrFormat(TextId::WipeFailed, file.string().c_str()));
  }
  if (wiped.empty() && failed.empty()) context.Ui().Inform(Tr(TextId::CliBackupOutboxEmpty));
  return failed.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
