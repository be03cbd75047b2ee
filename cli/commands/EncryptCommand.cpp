#include "cli/commands/EncryptCommand.h"

#include <cctype>
#include <ostream>
#include <system_error>

#include "texts/Catalogue.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/KeyStoreSession.h"
#include "cli/commands/MailCommand.h"
#include "core/container/EncryptionJob.h"
#include "core/files/FolderCollector.h"
#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyManager.h"
#include "core/container/KeyStoreAddressees.h"
#include "platform/PathQueries.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// A recipient as the command line named it.
struct ResolvedRecipient {
  fs::path keyFile;
  bool listed = false;  // from a recipient list: name and address known
  std::string name;
  std::string mail;
  bool inTopFolder = false;  // an entry of the key list folder itself (its last use is stamped)
};

// Looks a --to value up in the recipient lists of the key list folder and the folders below
// it, by entry name or key file name. False after a message (nothing found, or several).
bool FindListed(CCliContext& context, CKeyManager& keys, const std::string& wanted, ResolvedRecipient& out) {
  std::vector<ResolvedRecipient> found;
  const std::vector<fs::path> folders = keys.ListFoldersRecursive();
  for (size_t f = 0; f < folders.size(); ++f) {
    for (const char* listFile : {keyfile::kMemberListFile, keyfile::kPublicKeyListFile}) {
      std::vector<UserData> table;
      if (CKeyManager::LoadListFile(folders[f] / listFile, table) != CKeyManager::kListLoaded) continue;
      for (const UserData& entry : table) {
        if (entry.name != wanted && entry.keyFileName != wanted) continue;
        ResolvedRecipient r;
        r.keyFile = folders[f] / entry.keyFileName;
        r.listed = true;
        r.name = entry.name;
        r.mail = entry.mail;
        r.inTopFolder = f == 0;
        found.push_back(r);
      }
    }
  }
  if (found.empty()) {
    context.Ui().Error(TrFormat(TextId::CliEncryptUnknownRecipient, wanted.c_str()));
    return false;
  }
  if (found.size() > 1) {
    context.Ui().Error(TrFormat(TextId::CliEncryptAmbiguousRecipient, wanted.c_str()));
    for (const ResolvedRecipient& r : found) context.Err() << "  " << r.keyFile.string() << '\n';
    return false;
  }
  out = found.front();
  return true;
}

// The self auth key of the selected key pair: its entry in the key list folder, else the file
// of that name there.
bool FindSelfAuthKey(CKeyManager& keys, ResolvedRecipient& out) {
  for (int i = 0; i < keys.Count(); ++i) {
    if (!keys.IsSelfAuthKey(i)) continue;
    const fs::path file = keys.GetKeyFilePath(i);
    if (!IsRegularFile(file)) continue;
    out.keyFile = file;
    out.listed = true;
    out.name = keys.GetName(i);
    out.mail = keys.GetMail(i);
    out.inTopFolder = true;
    return true;
  }
  const fs::path file = keys.KeyListFolder() / keys.SelfAuthKeyName();
  if (keys.KeyName().empty() || !IsRegularFile(file)) return false;
  out.keyFile = file;
  return true;
}

}  // namespace

bool TakeOutFolder(CCliContext& context, const CArgumentParser& parser, fs::path& folder) {
  folder.clear();
  if (!parser.Has("--out")) return true;
  folder = parser.Value("--out");
  if (!folder.empty() && IsFolder(folder)) return true;
  context.Ui().Error(TrFormat(TextId::FolderNotFound, folder.string().c_str()));
  return false;
}

bool CollectInputs(CCliContext& context, const std::vector<std::string>& paths, CollectedInputs& out) {
  for (const std::string& text : paths) {
    const fs::path path(text);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      CFolderCollector collector(&context.Ui());
      std::vector<fs::path> files;
      collector.Collect(path, true, files);
      if (!collector.UnreadableFolders().empty()) {
        for (const fs::path& folder : collector.UnreadableFolders()) {
          context.Ui().Error(TrFormat(TextId::CliFolderUnreadable, folder.string().c_str()));
        }
        return false;
      }
      for (const fs::path& file : files) {
        out.files.push_back(file);
        out.fromFolder.push_back(true);
      }
    } else if (fs::is_regular_file(path, ec)) {
      out.files.push_back(path);
      out.fromFolder.push_back(false);
    } else {
      context.Ui().Error(TrFormat(TextId::CliInputNotFound, text.c_str()));
      return false;
    }
  }
  return true;
}

std::optional<uint32_t> CEncryptCommand::ParseLimit(const std::string& text) {
  if (text.size() < 2 || text.size() > 3) return std::nullopt;
  int count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    count = count * 10 + (text[i] - '0');
  }
  LimitUnit unit;
  switch (text.back()) {
    case 's': unit = LimitUnit::Seconds; break;
    case 'm': unit = LimitUnit::Minutes; break;
    case 'h': unit = LimitUnit::Hours; break;
    case 'd': unit = LimitUnit::Days; break;
    case 'w': unit = LimitUnit::Weeks; break;
    case 'y': unit = LimitUnit::Years; break;
    default: return std::nullopt;
  }
  const uint32_t seconds = RelativeLimitSeconds(count, unit);
  if (seconds == 0) return std::nullopt;
  return seconds;
}

std::string CEncryptCommand::Summary() const { return Tr(TextId::CliEncryptSummary); }

std::string CEncryptCommand::Usage() const { return Tr(TextId::CliEncryptUsage); }

int CEncryptCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--to", true)
      .Option("--self", false)
      .Option("--limit", true)
      .Option("--from-first-decryption", false)
      .Option("--history", false)
      .Option("--out", true)
      .Option("--delete", false)
      .Option("--mail", false);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliEncryptNoInput), Name());

  uint32_t limit = 0;
  if (parser.Has("--limit")) {
    const std::optional<uint32_t> parsed = ParseLimit(parser.Value("--limit"));
    if (!parsed) return context.UsageError(TrFormat(TextId::CliEncryptBadLimit, parser.Value("--limit").c_str()), Name());
    limit = *parsed;
  }
  if (parser.Has("--from-first-decryption") && limit == 0) {
    return context.UsageError(Tr(TextId::CliEncryptFirstNeedsLimit), Name());
  }
  const std::vector<std::string> to = parser.Values("--to");
  const bool self = parser.Has("--self");
  if (to.empty() && !self) return context.UsageError(Tr(TextId::CliEncryptNoRecipient), Name());

  // The mail program of this run ($SORVANE_MAIL_COMMAND or the settings).
  if (parser.Has("--mail") && !ApplyMailCommand(context, std::string())) return kExitUsage;

  CTerminalUserInterface& ui = context.Ui();
  fs::path outFolder;
  if (!TakeOutFolder(context, parser, outFolder)) return kExitFailure;

  CKeyStoreSession session(context);
  const int opened = session.OpenSelected();
  if (opened != kExitSuccess) return opened;
  CKeyManager& keys = session.Keys();

  // Recipients, in the order given; the self auth key last.
  std::vector<ResolvedRecipient> recipients;
  for (const std::string& value : to) {
    ResolvedRecipient r;
    if (IsRegularFile(value)) {
      r.keyFile = fs::path(value);
    } else if (!FindListed(context, keys, value, r)) {
      return kExitFailure;
    }
    recipients.push_back(r);
  }
  if (self) {
    ResolvedRecipient r;
    if (!FindSelfAuthKey(keys, r)) {
      ui.Error(Tr(TextId::EncryptSelfAuthKeyMissing));
      return kExitFailure;
    }
    recipients.push_back(r);
  }

  CollectedInputs inputs;
  if (!CollectInputs(context, parser.Positional(), inputs)) return kExitFailure;

  EncryptionRequest request;
  request.promptsOn = true;
  request.inputs = inputs.files;
  for (const ResolvedRecipient& r : recipients) request.recipients.push_back(RecipientKey::FromFile(r.keyFile));
  request.ownPublicKey = keys.PublicKeyPath();
  request.ownPrivateKey = keys.PrivateKeyPath();
  request.ownName = keys.OwnerName();
  request.ownMail = keys.OwnerMail();
  request.limitSeconds = limit;
  request.limitFromFirstDecryption = parser.Has("--from-first-decryption");
  request.recordHistory = parser.Has("--history");
  request.destinationFolder = outFolder;
  request.deletePlaintexts = parser.Has("--delete");

  // The addressee table names each recipient as the recipient lists do.
  CKeyStoreAddressees addressees(keys);
  CEncryptionJob job(ui, &addressees);
  const EncryptionResult result = job.Run(request);

  bool allDone = !result.ended;
  std::vector<fs::path> containers;
  for (size_t i = 0; i < result.files.size(); ++i) {
    const EncryptedFile& file = result.files[i];
    if (file.status == EncryptedFile::Status::Encrypted) {
      containers.push_back(file.output);
      context.Out() << file.output.string() << '\n';
    } else if (!(file.status == EncryptedFile::Status::Excluded && inputs.fromFolder[i])) {
      // Hidden and link files met in a folder walk are left out by design; anything named
      // on the command line and not encrypted is a failure.
      allDone = false;
    }
  }
  context.Out().flush();

  if (!containers.empty()) {
    std::vector<fs::path> used;
    for (const ResolvedRecipient& r : recipients) {
      if (r.inTopFolder) used.push_back(r.keyFile);
    }
    if (!used.empty()) keys.MarkUsed(used);
  }

  if (parser.Has("--mail") && !containers.empty()) {
    std::vector<std::string> mails;
    for (const ResolvedRecipient& r : recipients) {
      if (r.listed && !r.mail.empty() && r.mail != keys.OwnerMail()) mails.push_back(r.mail);
    }
    if (MailContainers(context, containers, mails) != kExitSuccess) allDone = false;
  }
  return allDone ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
