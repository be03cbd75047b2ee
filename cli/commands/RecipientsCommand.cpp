/*
 * Implements the recipients command for the selected key pair's recipient list. Run checks the
 * action and its exact argument count, and requires --name and --email for add and change. It then
 * opens the selected key store through a CKeyStoreSession and hands its key manager to a
 * CRecipientListEditor for every change. An optional --folder switches the key manager to a folder
 * inside the key list folder before any action runs, so listing, numbering and moving all work on
 * that folder's entries. The list action prints a tab-separated table whose first column is the
 * 1-based number that change, remove and move take back.
 */
#include "cli/commands/RecipientsCommand.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "core/keystore/KeyManager.h"
#include "core/keystore/RecipientListEditor.h"
#include "platform/SystemTime.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// A time of a list column in the catalogue's strftime format; empty for "no time".
std::string TimeText(const SYSTEMTIME& time, TextId format) {
  // A zero time means "not set". The list swaps in its own text for expiry and last use, but an
  // unset update time prints as an empty column.
  if (time.IsZero()) return std::string();
  const std::tm fields = TmFromSystemTime(time);
  char text[64];
  // strftime returns 0 when the result does not fit in the 64 bytes, so an overlong format yields
  // an empty string rather than a cut-off one.
  const size_t length = std::strftime(text, sizeof text, Tr(format), &fields);
  return std::string(text, length);
}

// A folder given on the command line, relative to the key list folder (or absolute), that
// exists and lies in the key list folder. False when it does not.
bool ResolveListFolder(const fs::path& top, const std::string& text, fs::path& folder) {
  std::error_code ec;
  const fs::path given(text);
  // Both paths go through weakly_canonical so that symbolic links and ".." parts are resolved
  // before the two are compared.
  const fs::path base = fs::weakly_canonical(top, ec);
  if (ec) return false;
  const fs::path candidate = fs::weakly_canonical(given.is_absolute() ? given : base / given, ec);
  if (ec || !fs::is_directory(candidate, ec)) return false;
  const fs::path relative = candidate.lexically_relative(base);
  // For example, with base /k: /k/a gives "a" and is accepted; /x gives "../x" and is rejected; /k
  // itself gives "." and is accepted. An empty result, as with paths on different roots, is
  // rejected too.
  if (relative.empty() || *relative.begin() == "..") return false;
  folder = candidate;
  return true;
}

// "1".."count" as an index into the combined list; -1 when it is not one.
int ParseIndex(const std::string& text, int count) {
  // Nine digits at most keeps std::stoi below 1,000,000,000, inside int range, so it cannot throw
  // out_of_range.
  if (text.empty() || text.size() > 9) return -1;
  // Digits only: stoi on its own would also accept a leading sign or whitespace.
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  const int number = std::stoi(text);
  // For example, "3" with 5 entries gives index 2, while "0" or "6" gives -1.
  return number >= 1 && number <= count ? number - 1 : -1;
}

void List(CCliContext& context, CKeyManager& keys) {
  std::ostream& out = context.Out();
  out << TrFormat(TextId::KeyChainListHeading, keys.OwnerName().c_str()) << '\n'
      << TrFormat(TextId::CliRecipientsFolder, QuotedPath(keys.ListFolder()).c_str()) << '\n';
  for (const std::string& folder : keys.FoundFolders()) {
    // A ".." entry is not printed as a sub-folder.
    if (folder == "..") continue;
    out << TrFormat(TextId::CliRecipientsSubfolder, folder.c_str()) << '\n';
  }
  // An empty list prints only the heading lines, with no column header.
  if (keys.Count() == 0) {
    out << Tr(TextId::CliRecipientsEmpty) << '\n';
    return;
  }
  out << Tr(TextId::CliRecipientsColumnIndex) << '\t' << Tr(TextId::ListColumnName) << '\t'
      << Tr(TextId::ListColumnMail) << '\t' << Tr(TextId::ListColumnKeyFile) << '\t'
      << Tr(TextId::ListColumnUpdated) << '\t' << Tr(TextId::ListColumnExpiry) << '\t'
      << Tr(TextId::ListColumnLastUse) << '\n';
  // The printed number is i + 1, the form ParseIndex turns back into i.
  for (int i = 0; i < keys.Count(); ++i) {
    std::string name = keys.GetName(i);
    if (keys.IsSelfAuthKey(i)) name += std::string(" ") + Tr(TextId::SelfEntryMark);
    const SYSTEMTIME expiry = keys.GetExpiry(i);
    const SYSTEMTIME lastUse = keys.GetLastUse(i);
    out << (i + 1) << '\t' << name << '\t' << keys.GetMail(i) << '\t' << keys.GetKeyFileName(i)
        << '\t' << TimeText(keys.GetUpdateTime(i), TextId::KeyDateTimeFormat) << '\t'
        << (expiry.IsZero() ? std::string(Tr(TextId::NoExpirySet))
                            : TimeText(expiry, TextId::KeyDateFormat))
        << '\t'
        << (lastUse.IsZero() ? std::string(Tr(TextId::NeverUsed))
                             : TimeText(lastUse, TextId::KeyDateTimeFormat))
        << '\n';
  }
}

}  // namespace

std::string CRecipientsCommand::Summary() const { return Tr(TextId::CliRecipientsSummary); }

std::string CRecipientsCommand::Usage() const { return Tr(TextId::CliRecipientsUsage); }

int CRecipientsCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--name", true).Option("--email", true).Option("--folder", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& positional = parser.Positional();
  if (positional.empty()) return context.UsageError(Tr(TextId::CliRecipientsMissingAction), Name());
  const std::string& action = positional[0];
  // Arguments each action takes after its name.
  size_t wanted = 0;
  if (action == "list" || action == "unregistered") {
    wanted = 0;
  } else if (action == "add" || action == "change" || action == "remove" || action == "mkdir") {
    wanted = 1;
  } else if (action == "move") {
    wanted = 2;
  } else {
    return context.UsageError(TrFormat(TextId::CliRecipientsUnknownAction, action.c_str()), Name());
  }
  // For example, "move 3" has 2 positionals where 3 are wanted, so it is reported as a missing
  // argument rather than an unknown one.
  if (positional.size() < wanted + 1) {
    return context.UsageError(TrFormat(TextId::CliRecipientsMissingArgument, action.c_str()),
                              Name());
  }
  if (positional.size() > wanted + 1) {
    return context.UsageError(
        TrFormat(TextId::CliUnexpectedArgument, positional[wanted + 1].c_str()), Name());
  }
  // --name and --email are required only here; the other actions ignore them.
  const bool needsTexts = action == "add" || action == "change";
  const std::string name = parser.Value("--name");
  const std::string mail = parser.Value("--email");
  if (needsTexts && name.empty()) return context.UsageError(Tr(TextId::EntryNeedsName), Name());
  if (needsTexts && mail.empty()) return context.UsageError(Tr(TextId::EntryNeedsMail), Name());

  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;
  CKeyManager& keys = session.Keys();
  CTerminalUserInterface& ui = context.Ui();
  const fs::path top = keys.KeyListFolder();

  fs::path folder = keys.ListFolder();
  if (parser.Has("--folder")) {
    const std::string given = parser.Value("--folder");
    if (!ResolveListFolder(top, given, folder)) {
      ui.Error(TrFormat(TextId::CliRecipientsBadFolder, given.c_str()));
      return kExitFailure;
    }
    // The folder is opened before the editor is built and before any index is parsed, so numbers
    // and names refer to this folder's entries.
    keys.OpenFolder(folder);
  }
  CRecipientListEditor editor(keys, ui);
  std::ostream& out = context.Out();

  if (action == "list") {
    List(context, keys);
    return kExitSuccess;
  }
  if (action == "unregistered") {
    const std::vector<std::string> files = keys.UnregisteredKeyFiles();
    if (files.empty()) out << Tr(TextId::CliRecipientsNoUnregistered) << '\n';
    for (const std::string& file : files) out << QuotedPath(folder / file) << '\n';
    return kExitSuccess;
  }
  if (action == "mkdir") {
    if (!editor.CreateFolder(positional[1])) return kExitFailure;
    out << TrFormat(TextId::CliRecipientsFolderMade, QuotedPath(folder / positional[1]).c_str())
        << '\n';
    return kExitSuccess;
  }
  if (action == "add") {
    std::error_code ec;
    // A relative key file is resolved against the current directory. If that fails, the text is
    // used as given.
    fs::path keyFile = fs::absolute(fs::path(positional[1]), ec);
    if (ec) keyFile = fs::path(positional[1]);
    keyFile = keyFile.lexically_normal();
    // is_regular_file also returns false when it reports an error through ec, so an unreadable
    // path ends here too.
    if (!fs::is_regular_file(keyFile, ec)) {
      ui.Error(TrFormat(TextId::FileNotFound, keyFile.string().c_str()));
      return kExitFailure;
    }
    CRecipientListEditor::EntryForm form;
    form.name = name;
    form.mail = mail;
    // The entry is registered into the folder in effect, which is the --folder one when that
    // option is given.
    form.folder = folder;
    if (editor.RegisterKeyFile(keyFile, &form) != CRecipientListEditor::kRegistered)
      return kExitFailure;
    out << TrFormat(TextId::CliRecipientsAdded, keyFile.filename().string().c_str(), name.c_str())
        << '\n';
    return kExitSuccess;
  }

  // The remaining actions name an entry.
  const int index = ParseIndex(positional[1], keys.Count());
  if (index < 0)
    return context.UsageError(TrFormat(TextId::CliRecipientsBadIndex, positional[1].c_str()),
                              Name());
  // The name is read before the action because after a remove the index no longer names this
  // entry.
  const std::string entryName = keys.GetName(index);
  if (action == "change") {
    if (!editor.ChangeEntry(index, name, mail)) return kExitFailure;
    out << TrFormat(TextId::CliRecipientsChanged, index + 1) << '\n';
    return kExitSuccess;
  }
  if (action == "remove") {
    // Success only when exactly one entry was deleted.
    if (editor.DeleteEntries({index}) != 1) return kExitFailure;
    out << TrFormat(TextId::CliRecipientsRemoved, entryName.c_str()) << '\n';
    return kExitSuccess;
  }
  // move
  fs::path target;
  // The move target goes through the same check as --folder, so it must exist and lie inside the
  // key list folder.
  if (!ResolveListFolder(top, positional[2], target)) {
    ui.Error(TrFormat(TextId::CliRecipientsBadFolder, positional[2].c_str()));
    return kExitFailure;
  }
  // The entry is found by its key file name, not its index, and exactly one move must succeed.
  if (editor.MoveEntries({keys.GetKeyFileName(index)}, folder, target) != 1) return kExitFailure;
  out << TrFormat(TextId::CliRecipientsMoved, entryName.c_str(), QuotedPath(target).c_str())
      << '\n';
  return kExitSuccess;
}

}  // namespace sorvane::cli
