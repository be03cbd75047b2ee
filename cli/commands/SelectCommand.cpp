/*
 * Implements the select command, which makes another key pair the selected one. It loads the key
 * store, then takes either a folder holding complete key sets or a private key file with an
 * optional public key, and passes the pair to CKeyPairSelector::SelectFiles. The exit code depends
 * only on that call's result. Owner details come from --owner and --email through a callback
 * installed before the selection; without those options it warns and gives no data.
 */
#include "cli/commands/SelectCommand.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "core/keystore/KeyPairSelector.h"
#include "core/keystore/KeySetCreator.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

fs::path Absolute(const std::string& text) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(text), ec);
  // If making the path absolute fails, the raw text is used instead.
  return ec ? fs::path(text) : absolute.lexically_normal();
}

int ExitCodeOf(CKeyPairSelector::Result result) {
  // Every result other than kSelected counts as failure.
  return result == CKeyPairSelector::kSelected ? kExitSuccess : kExitFailure;
}

}  // namespace

std::string CSelectCommand::Summary() const { return Tr(TextId::CliSelectSummary); }

std::string CSelectCommand::Usage() const { return Tr(TextId::CliSelectUsage); }

int CSelectCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--owner", true).Option("--email", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  const std::vector<std::string>& positional = parser.Positional();
  if (positional.empty()) return context.UsageError(Tr(TextId::CliSelectMissingKey), Name());
  if (positional.size() > 2) {
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[2].c_str()),
                              Name());
  }

  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  if (session.Load() != usecases::SessionStatus::Open) return kExitFailure;
  CTerminalUserInterface& ui = context.Ui();

  CKeyPairSelector selector(session.Keys(), session.Store(), ui);
  // True when either option is present, even with an empty value.
  const bool ownerGiven = parser.Has("--owner") || parser.Has("--email");
  const std::string owner = parser.Value("--owner");
  const std::string mail = parser.Value("--email");
  // The page's argument is ignored; the answer depends only on the command-line options.
  selector.SetOwnerPage([&](const std::string&) -> std::optional<CKeyPairSelector::OwnerData> {
    if (!ownerGiven) {
      ui.Warn(Tr(TextId::CliSelectOwnerEmpty));
      return std::nullopt;
    }
    return CKeyPairSelector::OwnerData{owner, mail};
  });

  const fs::path first = Absolute(positional[0]);
  std::error_code ec;
  // When is_directory fails through ec, it returns false and the argument is then tried as a file.
  if (fs::is_directory(first, ec)) {
    // A folder: one of the complete key sets in it.
    if (positional.size() > 1) {
      return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, positional[1].c_str()),
                                Name());
    }
    const CKeySetCreator::ExistingKeySets existing = CKeySetCreator::FindExistingKeySets(first);
    if (!existing.found()) {
      ui.Error(TrFormat(TextId::CliSelectNoKeySet, existing.rootFolder.string().c_str()));
      return kExitFailure;
    }
    size_t index = 0;
    // A single key set is used without asking. Several prompt a choice, and a negative choice
    // means none was picked.
    if (existing.sets.size() > 1) {
      std::vector<std::string> names;
      for (const CKeySetCreator::ExistingKeySet& set : existing.sets) names.push_back(set.keyName);
      const int choice =
          ui.AskChoice(Tr(TextId::ExistKeySelectTitle), Tr(TextId::ExistKeySelectText), names);
      if (choice < 0) {
        ui.Warn(Tr(TextId::ExistKeyNotSelected));
        return kExitFailure;
      }
      index = static_cast<size_t>(choice);
    }
    const CKeySetCreator::ExistingKeySet& chosen = existing.sets[index];
    return ExitCodeOf(selector.SelectFiles(chosen.privateKey, chosen.publicKey));
  }

  if (!fs::is_regular_file(first, ec)) {
    ui.Error(TrFormat(TextId::FileNotFound, first.string().c_str()));
    return kExitFailure;
  }
  fs::path publicKey;
  if (positional.size() > 1) {
    // An explicitly named public key is passed on without an existence check here.
    publicKey = Absolute(positional[1]);
  } else {
    // Without a matching public key beside it, the public key must be named: a script has
    // nobody to ask for it.
    const fs::path matching = CKeyPairSelector::MatchingPublicKey(first);
    // The usage error is raised when no matching name can be derived or nothing exists under it.
    if (matching.empty() || !fs::is_regular_file(matching, ec)) {
      return context.UsageError(TrFormat(TextId::CliSelectNeedsPublic, first.string().c_str()),
                                Name());
    }
    publicKey = matching;
  }
  return ExitCodeOf(selector.SelectFiles(first, publicKey));
}

}  // namespace sorvane::cli
