/*
 * Prints the selected key pair's file paths, its owner's name and mail, and its key list folder
 * with entry counts, then checks the key pair files. Run accepts options only, opens the key store
 * session and stops early when no own public key is set. The report is written and flushed before
 * the pair check, so a broken pair still has its status printed, followed by the error and a
 * failure exit.
 */
#include "cli/commands/StatusCommand.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {

std::string CStatusCommand::Summary() const { return Tr(TextId::CliStatusSummary); }

std::string CStatusCommand::Usage() const { return Tr(TextId::CliStatusUsage); }

int CStatusCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  std::string error;
  if (!parser.ParseOptionsOnly(args, error)) return context.UsageError(error, Name());

  usecases::CKeyStoreSession session(context.Ui(), context.ApplicationFolder());
  // Any status but Open ends the command with kExitFailure before anything is printed.
  if (session.Load() != usecases::SessionStatus::Open) return kExitFailure;
  CKeyManager& keys = session.Keys();
  if (!keys.HasOwnPublicKey()) {
    context.Ui().Warn(Tr(TextId::NoKeySetYet));
    return kExitFailure;
  }

  // Only looks: the key list folder is opened when it is there, never made.
  const std::filesystem::path listFolder = keys.KeyListFolder();
  std::error_code ec;
  // The error_code overload keeps a permission or lookup error from throwing; such an error counts
  // as the folder not being there.
  const bool listFolderThere = std::filesystem::is_directory(listFolder, ec);
  // The counts printed below come from this folder, so they are only shown when it could be
  // opened.
  if (listFolderThere) keys.OpenFolder(listFolder);

  std::ostream& out = context.Out();
  out << TrFormat(TextId::CliStatusPublicKey, QuotedPath(keys.PublicKeyPath()).c_str()) << '\n'
      << TrFormat(TextId::CliStatusPrivateKey, QuotedPath(keys.PrivateKeyPath()).c_str()) << '\n'
      << TrFormat(TextId::CliStatusOwner, keys.OwnerName().c_str()) << '\n'
      << TrFormat(TextId::CliStatusMail, keys.OwnerMail().c_str()) << '\n';
  if (listFolderThere) {
    out << TrFormat(TextId::KeySetListFolderLine, QuotedPath(listFolder).c_str()) << '\n'
        << TrFormat(TextId::CliStatusEntries, keys.Count(), keys.MemberCount(),
                    keys.PublicKeyCount())
        << '\n';
  } else {
    out << TrFormat(TextId::CliStatusListFolderMissing, QuotedPath(listFolder).c_str()) << '\n';
  }
  // Flushed so that the status lines come out before the pair error below, which goes through the
  // UI rather than this stream.
  out.flush();

  // A result of 0 counts as a problem with the pair; any other value lets the command succeed.
  if (keys.CheckKeyPairFiles() == 0) {
    context.Ui().Error(keys.KeyPairProblemText());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace sorvane::cli
