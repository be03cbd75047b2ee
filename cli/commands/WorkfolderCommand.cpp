#include "cli/commands/WorkfolderCommand.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "texts/Catalogue.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/KeyStoreSession.h"
#include "core/container/WorkFolder.h"
#include "core/container/KeyStoreSenderDirectory.h"
#include "platform/AppFolder.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;
using Outcome = WorkFolderReport::Outcome;

fs::path Absolute(const std::string& text) {
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(text), ec);
  if (ec) path = fs::path(text);
  return path.lexically_normal();
}

int ExitCodeOf(const WorkFolderReport& report) {
  switch (report.outcome) {
    case Outcome::Done:
    case Outcome::Empty:
    case Outcome::Declined:
    case Outcome::NotNeeded:
      return report.Complete() ? kExitSuccess : kExitFailure;
    case Outcome::Busy:
    case Outcome::FolderMissing:
    case Outcome::KeysUnavailable:
    case Outcome::Stopped:
      return kExitFailure;
  }
  return kExitFailure;
}

void ListLeftOut(CCliContext& context, const WorkFolderReport& report) {
  for (const fs::path& folder : report.unreadableFolders)
    context.Ui().Warn(TrFormat(TextId::CannotOpenFile, folder.string().c_str()));
  for (const auto* list : {&report.readOnly, &report.inUse, &report.notEncrypted, &report.wipeFailed}) {
    for (const fs::path& file : *list) context.Ui().Warn(TrFormat(TextId::CliWorkfolderLeftOut, file.string().c_str()));
  }
  for (const auto* list : {&report.notDecrypted, &report.removeFailed}) {
    for (const fs::path& file : *list)
      context.Ui().Warn(TrFormat(TextId::CliWorkfolderNotDecrypted, file.string().c_str()));
  }
}

}  // namespace

std::string CWorkfolderCommand::Summary() const { return Tr(TextId::CliWorkfolderSummary); }

std::string CWorkfolderCommand::Usage() const { return Tr(TextId::CliWorkfolderUsage); }

int CWorkfolderCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--folder", true);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliWorkfolderMissingAction), Name());
  if (parser.Positional().size() > 1)
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, parser.Positional()[1].c_str()), Name());
  const std::string& action = parser.Positional()[0];
  const bool encrypt = action == "encrypt";
  if (!encrypt && action != "decrypt")
    return context.UsageError(TrFormat(TextId::CliUnexpectedArgument, action.c_str()), Name());
  if (parser.Has("--folder") && parser.Value("--folder").empty())
    return context.UsageError(TrFormat(TextId::CliOptionNeedsValue, "--folder"), Name());

  CKeyStoreSession session(context);
  const int loaded = session.Load();
  if (loaded != kExitSuccess) return loaded;
  Settings& settings = session.Store().Values();
  const std::string folderText = parser.Has("--folder") ? parser.Value("--folder") : settings.destPath2;
  if (folderText.empty()) return context.UsageError(Tr(TextId::CliWorkfolderNoFolder), Name());
  if (!session.Keys().HasOwnPublicKey()) {
    context.Ui().Warn(Tr(TextId::NoKeySetYet));
    return kExitFailure;
  }

  WorkFolderSetup setup;
  setup.folder = Absolute(folderText);
  setup.publicKey = session.Keys().PublicKeyPath();
  setup.privateKey = session.Keys().PrivateKeyPath();
  const fs::path settingsFile = SettingsFilePath(session.AppFolder());
  SettingsStore& store = session.Store();
  CTerminalUserInterface& ui = context.Ui();
  // A notice's check box (not offered on a terminal, but kept for completeness) is written at once.
  auto save = [&store, &ui, settingsFile]() {
    if (store.Save(settingsFile)) return true;
    ui.Error(TrFormat(TextId::KeySetSettingsWriteFailed, settingsFile.string().c_str()));
    return false;
  };

  if (encrypt) {
    CWorkFolder workFolder(ui, settings, setup, save);
    const WorkFolderReport report = workFolder.EncryptWorkFolder();
    if (report.outcome == Outcome::FolderMissing) ui.Error(TrFormat(TextId::FileNotFound, setup.folder.string().c_str()));
    ListLeftOut(context, report);
    if (report.outcome == Outcome::Done || report.outcome == Outcome::Stopped)
      context.Out() << TrFormat(TextId::CliWorkfolderEncrypted, static_cast<int>(report.encrypted),
                                static_cast<int>(report.wiped))
                    << '\n';
    return ExitCodeOf(report);
  }

  // Decryption needs the key medium: the key pair's two files.
  std::error_code ec;
  if (!fs::is_regular_file(setup.publicKey, ec) || !fs::is_regular_file(setup.privateKey, ec)) {
    ui.Error(TrFormat(TextId::CliWorkfolderKeyPairMissing, setup.publicKey.string().c_str(),
                      setup.privateKey.string().c_str()));
    return kExitFailure;
  }
  // The key store with its key list folder open, for matching the senders of the containers.
  const int opened = session.OpenSelected();
  if (opened != kExitSuccess) return opened;
  CKeyStoreSenderDirectory senders(session.Keys());
  CWorkFolder workFolder(ui, session.Store().Values(), setup, save, &senders);
  const WorkFolderReport report = workFolder.KeyMediumPresent();
  if (report.outcome == Outcome::FolderMissing) ui.Error(TrFormat(TextId::FileNotFound, setup.folder.string().c_str()));
  ListLeftOut(context, report);
  if (report.outcome == Outcome::Done || report.outcome == Outcome::Stopped)
    context.Out() << TrFormat(TextId::CliWorkfolderDecrypted, static_cast<int>(report.containers),
                              static_cast<int>(report.decrypted), static_cast<int>(report.containersRemoved))
                  << '\n';
  return ExitCodeOf(report);
}

}  // namespace sorvane::cli
