#include "cli/commands/MailCommand.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "texts/Catalogue.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/ServiceCommand.h"
#include "core/container/OwnKeys.h"
#include "core/container/TransferChoice.h"
#include "net/MailSettings.h"
#include "net/MapiMail.h"
#include "net/SystemMails.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMailCommandVariable = "SORVANE_MAIL_COMMAND";

// An address that can go to the mail program: it names one mailbox and cannot be taken for an
// option of the mail command (addresses also come from containers, which anyone can write).
bool IsUsableAddress(const std::string& address) {
  if (address.empty() || address[0] == '-' || address.find('@') == std::string::npos) return false;
  for (const char ch : address) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || ch == ',' || ch == ';' || ch == '<' || ch == '>') return false;
  }
  return true;
}

// The --to addresses; false after a usage error for one that cannot be used.
bool TakeRecipients(CCliContext& context, const CArgumentParser& parser, std::vector<MailRecipient>& out) {
  for (const std::string& address : parser.Values("--to")) {
    if (!IsUsableAddress(address)) {
      context.UsageError(TrFormat(TextId::CliMailBadAddress, address.c_str()), "mail");
      return false;
    }
    out.push_back({address, RecipientClass::To});
  }
  return true;
}

// The files that exist as regular files; the others are named and left out.
std::vector<fs::path> ExistingFiles(CCliContext& context, const std::vector<std::string>& names) {
  std::vector<fs::path> files;
  for (const std::string& name : names) {
    std::error_code ec;
    if (fs::is_regular_file(fs::path(name), ec)) {
      files.emplace_back(name);
    } else {
      context.Ui().Warn(TrFormat(TextId::CliMailFileMissing, name.c_str()));
    }
  }
  return files;
}

int Send(CCliContext& context, const MailMessage& message) {
  CMapiMail mail(context.Ui());
  if (mail.SendMessage(message) == 0) return kExitFailure;
  if (mail.LastOutcome() == CMapiMail::Outcome::HandedToMailProgram) {
    context.Out() << Tr(TextId::CliMailHandedOver) << '\n';
  }
  return kExitSuccess;
}

std::string FileNameList(const std::vector<fs::path>& files) {
  std::string list;
  for (const fs::path& f : files) list += f.filename().string() + "\n";
  return list;
}

int RunKey(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--key", true).Option("--to", true).Option("--mail-command", true);
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, "mail");
  std::vector<MailRecipient> recipients;
  if (!TakeRecipients(context, parser, recipients)) return kExitUsage;
  if (!ApplyMailCommand(context, parser.Value("--mail-command"))) return kExitUsage;

  fs::path key(parser.Value("--key"));
  if (key.empty()) key = usecases::KeyFilesFromSettings(context.ApplicationFolder()).publicKey;
  if (key.filename().empty()) {
    context.Ui().Inform(Tr(TextId::MailNoOwnPublicKey));
    return kExitFailure;
  }
  std::error_code ec;
  if (!fs::is_regular_file(key, ec)) {
    context.Ui().Error(TrFormat(TextId::CliMailFileMissing, key.string().c_str()));
    return kExitFailure;
  }
  const std::string name = key.filename().string();
  if (!context.Ui().AskYesNo(TrFormat(TextId::MailSendOwnPublicKeyAskFormat, name.c_str()))) {
    return kExitSuccess;
  }
  MailMessage message = OwnPublicKeyMail(key);
  message.recipients = recipients;
  return Send(context, message);
}

int RunAuth(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--to", true).Option("--mail-command", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, "mail");
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliMailNoFiles), "mail");
  std::vector<MailRecipient> recipients;
  if (!TakeRecipients(context, parser, recipients)) return kExitUsage;
  if (!ApplyMailCommand(context, parser.Value("--mail-command"))) return kExitUsage;

  const std::vector<fs::path> files = ExistingFiles(context, parser.Positional());
  if (files.empty()) {
    context.Ui().Error(Tr(TextId::CliMailNothingToAttach));
    return kExitFailure;
  }
  const int sent = Send(context, AuthKeyMail(files, recipients));
  return files.size() == parser.Positional().size() ? sent : kExitFailure;
}

int RunTransfer(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--to", true).Option("--key", true).Option("--private-key", true).Option("--mail-command", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, "mail");
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliMailNoFiles), "mail");
  std::vector<MailRecipient> chosen;
  if (!TakeRecipients(context, parser, chosen)) return kExitUsage;
  if (!ApplyMailCommand(context, parser.Value("--mail-command"))) return kExitUsage;

  OwnKeys own;
  own.publicKeyPath = parser.Value("--key");
  own.privateKeyPath = parser.Value("--private-key");
  if (own.publicKeyPath.empty() || own.privateKeyPath.empty()) {
    const usecases::SelectedKeyFiles fromSettings =
        usecases::KeyFilesFromSettings(context.ApplicationFolder());
    if (own.publicKeyPath.empty()) own.publicKeyPath = fromSettings.publicKey;
    if (own.privateKeyPath.empty()) own.privateKeyPath = fromSettings.privateKey;
  }
  if (own.publicKeyPath.empty() || own.privateKeyPath.empty() ||
      !OwnKeys::ReadKeyFile(own.publicKeyPath, own.publicKeyFile) ||
      !OwnKeys::ReadKeyFile(own.privateKeyPath, own.privateKeyFile)) {
    context.Ui().Error(Tr(TextId::CliMailNoOwnKeys));
    return kExitFailure;
  }

  // The containers' addressees (from their histories, read with the user's slot) are the
  // recipients; --to chooses others instead.
  CTransferChoice choice(context.Ui());
  bool allAdded = true;
  for (const std::string& name : parser.Positional()) {
    const CTransferChoice::Added added = choice.AddContainer(fs::path(name), own);
    if (added == CTransferChoice::Added::Stopped) return kExitFailure;
    if (added == CTransferChoice::Added::Refused) allAdded = false;
  }
  if (choice.Containers().empty()) {
    context.Ui().Error(Tr(TextId::CliMailNothingToAttach));
    return kExitFailure;
  }
  std::vector<MailRecipient> recipients = chosen;
  if (recipients.empty()) {
    choice.ChooseAll();
    for (const std::string& mail : choice.Confirm()) {
      if (IsUsableAddress(mail)) {
        recipients.push_back({mail, RecipientClass::To});
      } else {
        context.Ui().Warn(TrFormat(TextId::CliMailBadAddress, mail.c_str()));
      }
    }
    if (recipients.empty()) {
      if (!choice.Candidates().empty()) context.Ui().Warn(Tr(TextId::MailTransferNoAddressee));
      return kExitFailure;
    }
  }
  const std::vector<fs::path>& containers = choice.Containers();
  const int sent = Send(context, TransferMail(containers, recipients, FileNameList(containers)));
  return allAdded ? sent : kExitFailure;
}

}  // namespace

bool ApplyMailCommand(CCliContext& context, const std::string& option) {
  std::string command = option;
  if (command.empty()) {
    const char* fromEnvironment = std::getenv(kMailCommandVariable);
    if (fromEnvironment == nullptr || *fromEnvironment == '\0') return true;
    command = fromEnvironment;
  }
  std::vector<std::string> argv;
  std::istringstream words(command);
  for (std::string word; words >> word;) argv.push_back(word);
  if (argv.empty()) {
    context.UsageError(Tr(TextId::CliMailBadCommand), "mail");
    return false;
  }
  MailSettings settings = CurrentMailSettings();
  settings.command = argv;
  SetCurrentMailSettings(settings);
  return true;
}

int MailContainers(CCliContext& context, const std::vector<fs::path>& containers,
                   const std::vector<std::string>& to) {
  std::vector<std::string> names;
  for (const fs::path& c : containers) names.push_back(c.string());
  const std::vector<fs::path> files = ExistingFiles(context, names);
  if (files.empty()) {
    context.Ui().Error(Tr(TextId::CliMailNothingToAttach));
    return kExitFailure;
  }
  std::vector<MailRecipient> recipients;
  for (const std::string& address : to) {
    if (!IsUsableAddress(address)) {
      context.Ui().Error(TrFormat(TextId::CliMailBadAddress, address.c_str()));
      return kExitFailure;
    }
    recipients.push_back({address, RecipientClass::To});
  }
  return Send(context, EncryptedContainerMail(files, recipients, ContainerListBody(files)));
}

std::string CMailCommand::Summary() const { return Tr(TextId::CliMailSummary); }

std::string CMailCommand::Usage() const { return Tr(TextId::CliMailUsage); }

int CMailCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return context.UsageError(Tr(TextId::CliMailMissingOperation), Name());
  const std::string& operation = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (operation == "key") return RunKey(context, rest);
  if (operation == "auth") return RunAuth(context, rest);
  if (operation == "transfer") return RunTransfer(context, rest);
  return context.UsageError(TrFormat(TextId::CliServiceUnknownOperation, operation.c_str()), Name());
}

}  // namespace sorvane::cli
