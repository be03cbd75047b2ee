/*
 * Implements the keygen command, which makes a new key set or takes one that is already there. It
 * checks a single key name and the required --owner and --email values, resolves an optional
 * --root folder, and loads the key store session. Before anything is created it checks the name
 * and offers any key sets already in the target folder. Choosing an existing set hands it to
 * CKeyPairSelector; otherwise CKeySetCreator makes the set and the four resulting paths are
 * printed. Wrong arguments give kExitUsage; every other failure gives kExitFailure.
 */
#include "cli/commands/KeygenCommand.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "core/keystore/KeyPairSelector.h"
#include "core/keystore/KeySetCreator.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string CKeygenCommand::Summary() const { return Tr(TextId::CliKeygenSummary); }

std::string CKeygenCommand::Usage() const { return Tr(TextId::CliKeygenUsage); }

int CKeygenCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  // Each of the three options is declared with true, as the value-taking options are throughout
  // these commands.
  parser.Option("--owner", true).Option("--email", true).Option("--root", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& positional = parser.Positional();
  // Exactly one positional argument is accepted, and it is the key name.
  if (positional.empty()) return context.UsageError(Tr(TextId::CliKeypairMissingName), Name());
  if (positional.size() > 1) {
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[1].c_str()),
                              Name());
  }
  // An option given with an empty value counts as missing, so --owner "" is refused just like
  // leaving it out.
  if (!parser.Has("--owner") || parser.Value("--owner").empty()) {
    return context.UsageError(Tr(TextId::CliKeygenNeedsOwner), Name());
  }
  if (!parser.Has("--email") || parser.Value("--email").empty()) {
    return context.UsageError(Tr(TextId::CliKeygenNeedsMail), Name());
  }

  // The session is loaded before any key work. Any status other than Open ends the run with
  // kExitFailure, and no message is printed here.
  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  if (session.Load() != usecases::SessionStatus::Open) return kExitFailure;
  CTerminalUserInterface& ui = context.Ui();

  CKeySetCreator::Request request;
  request.name = positional[0];
  request.owner = parser.Value("--owner");
  request.mail = parser.Value("--email");
  // An empty --root means the current folder. The value is made absolute and must name an existing
  // folder, otherwise the run fails before the name is checked.
  if (parser.Has("--root")) {
    const std::string rootText = parser.Value("--root");
    std::error_code ec;
    const fs::path root = fs::absolute(rootText.empty() ? fs::path(".") : fs::path(rootText), ec);
    if (ec || !fs::is_directory(root, ec)) {
      ui.Error(TrFormat(TextId::FolderNotFound, rootText.c_str()));
      return kExitFailure;
    }
    request.rootFolder = root;
  }

  // The name is checked before anything is offered; the creator checks it again.
  const fs::path searched =
      request.rootFolder.empty() ? session.Keys().KeyPairRoot() : request.rootFolder;
  // The name is checked against the folder that RootFolderFor derives from the searched folder,
  // which is either --root or the key store's KeyPairRoot.
  const CKeySetCreator::NameCheck check = CKeySetCreator::CheckKeyName(
      ui, request.name, session.AppFolder(), CKeySetCreator::RootFolderFor(searched));
  // A name already taken by existing keys is a run failure (kExitFailure); every other refusal is
  // a usage error (kExitUsage).
  if (check != CKeySetCreator::kNameAccepted)
    return check == CKeySetCreator::kNameExists ? kExitFailure : kExitUsage;

  // Key sets already in the chosen folder may be taken instead of a new one.
  const CKeySetCreator::ExistingKeySets existing = CKeySetCreator::FindExistingKeySets(searched);
  // Button 0 is always "create new", and buttons 1..n map to existing.sets[0..n-1]. For example,
  // with two sets, choice 2 selects sets[1].
  if (existing.found()) {
    std::vector<std::string> buttons{TrFormat(TextId::CliKeygenCreateNew, request.name.c_str())};
    for (const CKeySetCreator::ExistingKeySet& set : existing.sets) buttons.push_back(set.keyName);
    const int choice =
        ui.AskChoice(Tr(TextId::ExistKeySelectTitle), Tr(TextId::ExistKeySelectText), buttons);
    // A negative choice means nothing was picked, so the run warns and fails rather than creating
    // a set.
    if (choice < 0) {
      ui.Warn(Tr(TextId::ExistKeyNotSelected));
      return kExitFailure;
    }
    if (choice > 0) {
      const CKeySetCreator::ExistingKeySet& chosen = existing.sets[static_cast<size_t>(choice - 1)];
      // Taking an existing set replaces creation entirely. The run succeeds only when the selector
      // reports kSelected.
      CKeyPairSelector selector(session.Keys(), session.Store(), ui);
      return selector.SelectFiles(chosen.privateKey, chosen.publicKey) ==
                     CKeyPairSelector::kSelected
                 ? kExitSuccess
                 : kExitFailure;
    }
  }

  // The creator works on the same key manager, settings store and UI as the session, so the new
  // set is registered where the name was checked.
  CKeySetCreator creator(session.Keys(), session.Store(), ui);
  const CKeySetCreator::Result result = creator.Create(request);
  switch (result.status) {
    case CKeySetCreator::kCreated:
      break;
    case CKeySetCreator::kNameRefused:
      // The name is wrong as given; a name taken by existing keys is a failure of the run.
      return result.nameCheck == CKeySetCreator::kNameExists ? kExitFailure : kExitUsage;
    // Each of these three creator failures becomes kExitFailure without a further message here.
    case CKeySetCreator::kGenerateFailed:
    case CKeySetCreator::kKeyListFailed:
    case CKeySetCreator::kSettingsFailed:
      return kExitFailure;
  }

  std::ostream& out = context.Out();
  // All four paths are quoted by QuotedPath before being written to standard output.
  out << Tr(TextId::GenKeySummaryHead)
      << TrFormat(TextId::GenKeySummaryPublic, QuotedPath(result.publicKey).c_str()) << '\n'
      << TrFormat(TextId::GenKeySummaryPrivate, QuotedPath(result.privateKey).c_str()) << '\n'
      << TrFormat(TextId::GenKeySummaryAuth, QuotedPath(result.selfAuthKey).c_str()) << '\n'
      << TrFormat(TextId::KeySetListFolderLine, QuotedPath(result.keyListFolder).c_str()) << '\n';
  return kExitSuccess;
}

}  // namespace sorvane::cli
