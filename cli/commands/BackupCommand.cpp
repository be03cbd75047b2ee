#include "cli/commands/BackupCommand.h"

#include <filesystem>
#include <functional>
#include <ostream>

#include "app/catalogue/Catalogue.h"
#include "app/settings/KeyPaths.h"
#include "app/settings/SettingsStore.h"
#include "backup/KeyBackup.h"
#include "backup/KeyRepair.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "core/container/SecureDelete.h"
#include "net/MailSettings.h"
#include "net/MapiMail.h"
#include "platform/AppFolder.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// The mail hand-off for backup mails: one recipient, the attachments given.
std::function<bool(const BackupMail&)> MailSender(IUserInterface& ui) {
  return [&ui](const BackupMail& mail) {
    MailMessage message;
    message.recipients.push_back({mail.recipient, RecipientClass::To});
    message.subject = mail.subject;
    message.body = mail.body;
    message.attachments = mail.attachments;
    CMapiMail mapi(ui);
    return mapi.SendMessage(message) == 1;
  };
}

bool Exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec);
}

}  // namespace

std::string CBackupCommand::Summary() const { return Tr(TextId::CliBackupSummary); }

std::string CBackupCommand::Usage() const { return Tr(TextId::CliBackupUsage); }

int CBackupCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return context.UsageError(Tr(TextId::CliBackupMissingAction), Name());
  const std::string& action = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (action == "create") return Create(context, rest);
  if (action == "repair") return Repair(context, rest);
  return context.UsageError(TrFormat(TextId::CliBackupUnknownAction, action.c_str()), Name());
}

int CBackupCommand::Create(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--key", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (!parser.Positional().empty()) {
    return context.UsageError(
        TrFormat(TextId::CliUnexpectedArgument, parser.Positional()[0].c_str()), Name());
  }
  const fs::path appFolder = context.ApplicationFolder();
  if (appFolder.empty()) return kExitFailure;

  // The installation identifier is made once and kept in the settings.
  SettingsStore store;
  const fs::path settingsFile = SettingsFilePath(appFolder);
  store.Load(settingsFile);
  if (store.InstallationIdCreated() && !store.Save(settingsFile)) {
    context.Ui().Error(TrFormat(TextId::CannotWriteFile, settingsFile.string().c_str()));
    return kExitFailure;
  }

  fs::path privateKey = PrivateKeyPath(store.Values(), appFolder);
  if (parser.Has("--key")) {
    std::error_code ec;
    privateKey = fs::absolute(parser.Value("--key"), ec);
  }
  if (privateKey.empty()) {
    context.Ui().Error(Tr(TextId::CliBackupNoPrivateKey));
    return kExitFailure;
  }

  KeyBackupSetup setup;
  setup.appFolder = appFolder;
  setup.installationId = store.Values().installationId;
  setup.privateKeyFile = privateKey;
  setup.recoveryMailbox = CurrentMailSettings().keyRecoveryMailbox;
  KeyBackupOperations operations;
  // Encrypting for the maker's recovery key is not wired into the command line yet: a send
  // answered with yes is reported as not available and the maker's half stays.
  operations.sendMail = MailSender(context.Ui());
  operations.wipe = [](const fs::path& file) { return WipeFile(file); };
  CKeyBackup backup(context.Ui(), setup, operations);

  const CreateBackupOutcome outcome = backup.CreateBackup(true);
  std::ostream& out = context.Out();
  if (Exists(backup.Paths().userHalf)) {
    out << TrFormat(TextId::CliBackupUserHalf, backup.Paths().userHalf.string().c_str()) << '\n';
  }
  if (Exists(backup.Paths().makerHalf)) {
    out << TrFormat(TextId::CliBackupMakerHalf, backup.Paths().makerHalf.string().c_str())
        << '\n';
  }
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

int CBackupCommand::Repair(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (!parser.Positional().empty()) {
    return context.UsageError(
        TrFormat(TextId::CliUnexpectedArgument, parser.Positional()[0].c_str()), Name());
  }
  const fs::path appFolder = context.ApplicationFolder();
  if (appFolder.empty()) return kExitFailure;

  bool mailFailed = false;
  auto send = MailSender(context.Ui());
  CKeyRepair repair(context.Ui(), appFolder, CurrentMailSettings().keyRecoveryMailbox,
                    [&](const BackupMail& mail) {
                      const bool sent = send(mail);
                      mailFailed = !sent;
                      return sent;
                    });
  repair.Run();
  return mailFailed ? kExitFailure : kExitSuccess;
}

}  // namespace sorvane::cli
