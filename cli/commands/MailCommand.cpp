/*
 * Implements the mail command with its key, auth and transfer operations, and the helpers
 * ApplyMailCommand and MailContainers. Each operation parses its own options, checks the --to
 * addresses and puts a mail command in force through ApplyMailCommand, all before building
 * CMailDelivery. It then collects the files to attach and maps the delivery's Sent result to an
 * exit code with ExitCodeOf. ApplyMailCommand changes the process-wide mail settings through
 * SetCurrentMailSettings, so every delivery later in the same run uses them.
 */
#include "cli/commands/MailCommand.h"

#include <cstdlib>
#include <ostream>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "net/MailSettings.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "texts/Catalogue.h"
#include "usecases/ContainerTransfer.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/MailDelivery.h"
#include "usecases/MailProgramChoice.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;
using usecases::CMailDelivery;

// This variable is consulted only when --mail-command is absent or empty.
constexpr const char* kMailCommandVariable = "SORVANE_MAIL_COMMAND";

// The --to addresses; false after a usage error for one that cannot be used.
bool TakeRecipients(CCliContext& context, const CArgumentParser& parser,
                    std::vector<std::string>& out) {
  // Every --to value is checked, because the option may be repeated. The first unusable address
  // stops the loop; addresses already pushed stay in out, but the caller returns kExitUsage.
  for (const std::string& address : parser.Values("--to")) {
    if (!usecases::IsUsableMailAddress(address)) {
      context.UsageError(TrFormat(TextId::CliMailBadAddress, address.c_str()), "mail");
      return false;
    }
    out.push_back(address);
  }
  return true;
}

// The files that exist as regular files; the others are named and left out.
std::vector<fs::path> ExistingFiles(CCliContext& context, const std::vector<std::string>& names) {
  std::vector<fs::path> files;
  for (const std::string& name : names) {
    std::error_code ec;
    // Directories, and paths whose check fails with an error, are treated as missing and only
    // warned about.
    if (fs::is_regular_file(fs::path(name), ec)) {
      files.emplace_back(name);
    } else {
      context.Ui().Warn(TrFormat(TextId::CliMailFileMissing, name.c_str()));
    }
  }
  return files;
}

// Composed and Declined count as success without a line; only a hand-over to a mail program prints
// a confirmation. The return after the switch covers values outside the listed enumerators.
int ExitCodeOf(CCliContext& context, CMailDelivery::Sent sent) {
  switch (sent) {
    case CMailDelivery::Sent::Failed:
      return kExitFailure;
    case CMailDelivery::Sent::HandedToMailProgram:
      context.Out() << Tr(TextId::CliMailHandedOver) << '\n';
      return kExitSuccess;
    case CMailDelivery::Sent::Composed:
    case CMailDelivery::Sent::Declined:
      return kExitSuccess;
  }
  return kExitFailure;
}

// The key operation takes no positional arguments, so only options are parsed.
int RunKey(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--key", true).Option("--to", true).Option("--mail-command", true);
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, "mail");
  std::vector<std::string> recipients;
  if (!TakeRecipients(context, parser, recipients)) return kExitUsage;
  if (!ApplyMailCommand(context, parser.Value("--mail-command"))) return kExitUsage;

  fs::path key(parser.Value("--key"));
  // Without --key, the public key selected in the application folder's settings is used.
  if (key.empty()) key = usecases::KeyFilesFromSettings(context.ApplicationFolder()).publicKey;
  // An empty file name means no public key is configured, which is reported as information and
  // ends the run with failure.
  if (key.filename().empty()) {
    context.Ui().Inform(Tr(TextId::MailNoOwnPublicKey));
    return kExitFailure;
  }
  std::error_code ec;
  if (!fs::is_regular_file(key, ec)) {
    context.Ui().Error(TrFormat(TextId::CliMailFileMissing, key.string().c_str()));
    return kExitFailure;
  }
  return ExitCodeOf(context, CMailDelivery(context.Ui()).OwnPublicKey(key, recipients));
}

// The auth operation needs at least one file. That is checked before the addresses, so a missing
// file list is reported first.
int RunAuth(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--to", true).Option("--mail-command", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, "mail");
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliMailNoFiles), "mail");
  std::vector<std::string> recipients;
  if (!TakeRecipients(context, parser, recipients)) return kExitUsage;
  if (!ApplyMailCommand(context, parser.Value("--mail-command"))) return kExitUsage;

  const std::vector<fs::path> files = ExistingFiles(context, parser.Positional());
  if (files.empty()) {
    context.Ui().Error(Tr(TextId::CliMailNothingToAttach));
    return kExitFailure;
  }
  const int sent = ExitCodeOf(context, CMailDelivery(context.Ui()).AuthKeys(files, recipients));
  // Files that do not exist are left out and the rest are still mailed, but the run then fails.
  // For example, with 3 names of which 2 exist, two files are sent and the result is kExitFailure.
  return files.size() == parser.Positional().size() ? sent : kExitFailure;
}

int RunTransfer(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--to", true)
      .Option("--key", true)
      .Option("--private-key", true)
      .Option("--mail-command", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, "mail");
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliMailNoFiles), "mail");
  std::vector<std::string> recipients;
  if (!TakeRecipients(context, parser, recipients)) return kExitUsage;
  if (!ApplyMailCommand(context, parser.Value("--mail-command"))) return kExitUsage;

  fs::path publicKey = parser.Value("--key");
  fs::path privateKey = parser.Value("--private-key");
  // Only the key path that was not given is filled from the settings; a path that was given is
  // kept.
  if (publicKey.empty() || privateKey.empty()) {
    const usecases::SelectedKeyFiles fromSettings =
        usecases::KeyFilesFromSettings(context.ApplicationFolder());
    if (publicKey.empty()) publicKey = fromSettings.publicKey;
    if (privateKey.empty()) privateKey = fromSettings.privateKey;
  }

  // The containers' addressees (from their histories, read with the user's slot) are the
  // recipients; --to chooses others instead.
  usecases::CContainerTransfer transfer(context.Ui());
  std::vector<fs::path> containers;
  for (const std::string& name : parser.Positional()) containers.emplace_back(name);
  // The containers are read with the user's own key pair to find their addressees. The resulting
  // status decides whether mailing goes ahead.
  const usecases::CContainerTransfer::Collection collection =
      transfer.AddContainers(containers, publicKey, privateKey);
  switch (collection.status) {
    case usecases::CContainerTransfer::Status::Collected:
      break;
    case usecases::CContainerTransfer::Status::OwnKeysUnreadable:
      context.Ui().Error(Tr(TextId::CliMailNoOwnKeys));
      return kExitFailure;
    case usecases::CContainerTransfer::Status::Stopped:
      return kExitFailure;
    case usecases::CContainerTransfer::Status::NothingToAttach:
      context.Ui().Error(Tr(TextId::CliMailNothingToAttach));
      return kExitFailure;
  }
  // Without --to, the addressees found in the containers become the recipients. Unusable ones are
  // warned about and dropped.
  if (recipients.empty()) {
    const usecases::CContainerTransfer::Addressees addressees = transfer.AllAddressees();
    for (const std::string& mail : addressees.unusable) {
      context.Ui().Warn(TrFormat(TextId::CliMailBadAddress, mail.c_str()));
    }
    recipients = addressees.usable;
    if (recipients.empty()) {
      // The no-addressee warning appears only when the containers named candidates; with none at
      // all, the run fails silently here.
      if (!transfer.Choice().Candidates().empty()) {
        context.Ui().Warn(Tr(TextId::MailTransferNoAddressee));
      }
      return kExitFailure;
    }
  }
  const int sent =
      ExitCodeOf(context, CMailDelivery(context.Ui()).Transfer(transfer.Containers(), recipients));
  // Even after a successful send, the run fails when not every container could be added.
  return collection.allAdded ? sent : kExitFailure;
}

}  // namespace

// The order of precedence is the option first, then the environment variable, then the desktop
// program's mail choice.
bool ApplyMailCommand(CCliContext& context, const std::string& option) {
  std::string command = option;
  if (command.empty()) {
    const char* fromEnvironment = std::getenv(kMailCommandVariable);
    if (fromEnvironment != nullptr) command = fromEnvironment;
  }
  if (command.empty()) {
    // Neither given: the mail program chosen in the desktop program's options, as the desktop
    // program would use it (its command, drafts only, or the desktop's mail program).
    const fs::path& folder = context.ApplicationFolder();
    // Without an application folder, no settings are read and no mail command is put in force, yet
    // the run continues.
    if (!folder.empty()) {
      SettingsStore store;
      store.Load(SettingsFilePath(folder));
      usecases::ApplyMailProgramChoice(store.Values());
    }
    return true;
  }
  // A command of white space only yields no words and becomes a usage error.
  std::vector<std::string> argv = usecases::CommandWords(command);
  if (argv.empty()) {
    context.UsageError(Tr(TextId::CliMailBadCommand), "mail");
    return false;
  }
  // Only the command field is replaced; the other mail settings keep their current values.
  MailSettings settings = CurrentMailSettings();
  settings.command = argv;
  SetCurrentMailSettings(settings);
  return true;
}

// Unlike the mail operations, an unusable address here is an error giving kExitFailure rather than
// a usage error. Missing files are left out, and mailing stops only when none remain.
int MailContainers(CCliContext& context, const std::vector<fs::path>& containers,
                   const std::vector<std::string>& to) {
  std::vector<std::string> names;
  for (const fs::path& c : containers) names.push_back(c.string());
  const std::vector<fs::path> files = ExistingFiles(context, names);
  if (files.empty()) {
    context.Ui().Error(Tr(TextId::CliMailNothingToAttach));
    return kExitFailure;
  }
  for (const std::string& address : to) {
    if (!usecases::IsUsableMailAddress(address)) {
      context.Ui().Error(TrFormat(TextId::CliMailBadAddress, address.c_str()));
      return kExitFailure;
    }
  }
  return ExitCodeOf(context, CMailDelivery(context.Ui()).Containers(files, to));
}

std::string CMailCommand::Summary() const { return Tr(TextId::CliMailSummary); }

std::string CMailCommand::Usage() const { return Tr(TextId::CliMailUsage); }

// The first argument names the operation and the remaining arguments are passed to its handler
// unchanged.
int CMailCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return context.UsageError(Tr(TextId::CliMailMissingOperation), Name());
  const std::string& operation = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (operation == "key") return RunKey(context, rest);
  if (operation == "auth") return RunAuth(context, rest);
  if (operation == "transfer") return RunTransfer(context, rest);
  return context.UsageError(TrFormat(TextId::CliServiceUnknownOperation, operation.c_str()),
                            Name());
}

}  // namespace sorvane::cli
