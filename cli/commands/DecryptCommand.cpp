#include "cli/commands/DecryptCommand.h"

#include <ostream>
#include <system_error>

#include "texts/Catalogue.h"
#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/commands/EncryptCommand.h"
#include "cli/commands/KeyStoreSession.h"
#include "core/container/DecryptionJob.h"
#include "core/container/OwnKeys.h"
#include "core/keystore/KeyManager.h"
#include "core/container/KeyStoreSenderDirectory.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

bool HasContainerExtension(const fs::path& file) {
  std::string name = file.filename().string();
  if (name.size() < 4) return false;
  name = name.substr(name.size() - 4);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == ".zqf";
}

// The terminal's side of the save dialog: the question names the container, and a bare file
// name typed in lands in the proposed folder, as it would in the dialog.
class SaveDialogOnTerminal : public IUserInterface {
 public:
  explicit SaveDialogOnTerminal(CTerminalUserInterface& terminal) : terminal_(terminal) {}

  void ShowMessage(const std::string& text, MessageKind kind) override { terminal_.ShowMessage(text, kind); }
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel, MessageKind kind) override {
    return terminal_.ShowMessageWithCheck(text, checkLabel, kind);
  }
  bool AskYesNo(const std::string& text) override { return terminal_.AskYesNo(text); }
  int AskChoice(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) override {
    return terminal_.AskChoice(title, text, buttons);
  }
  std::optional<fs::path> ChooseFile(const FileChoice& request) override {
    FileChoice asked = request;
    if (asked.title.empty() && request.mode == FileChoice::Mode::SaveFile) {
      asked.title = TrFormat(TextId::CliDecryptSaveTitle, request.suggested.filename().string().c_str());
    }
    std::optional<fs::path> picked = terminal_.ChooseFile(asked);
    if (picked && !picked->empty() && !picked->has_parent_path() && picked->is_relative()) {
      picked = request.suggested.parent_path() / *picked;
    }
    return picked;
  }
  void Progress(uint64_t done, uint64_t total, const std::string& status) override {
    terminal_.Progress(done, total, status);
  }
  bool CancelRequested() override { return terminal_.CancelRequested(); }

 private:
  CTerminalUserInterface& terminal_;
};

// The key files of the key pair keys selects, read into own.
int ReadOwnKeys(CCliContext& context, const CKeyManager& keys, OwnKeys& own) {
  own = OwnKeys{};
  own.publicKeyPath = keys.PublicKeyPath();
  own.privateKeyPath = keys.PrivateKeyPath();
  if (!OwnKeys::ReadKeyFile(own.publicKeyPath, own.publicKeyFile) ||
      !OwnKeys::ReadKeyFile(own.privateKeyPath, own.privateKeyFile)) {
    context.Ui().Error(Tr(TextId::CliNoOwnKeyPair));
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int SelectedOwnKeys(CCliContext& context, OwnKeys& own) {
  CKeyStoreSession session(context);
  const int loaded = session.LoadKeyPair();
  if (loaded != kExitSuccess) return loaded;
  return ReadOwnKeys(context, session.Keys(), own);
}

std::string CDecryptCommand::Summary() const { return Tr(TextId::CliDecryptSummary); }

std::string CDecryptCommand::Usage() const { return Tr(TextId::CliDecryptUsage); }

int CDecryptCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--out", true).Option("--keep-names", false).Option("--direct", false);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliDecryptNoInput), Name());

  CTerminalUserInterface& ui = context.Ui();
  fs::path outFolder;
  if (!TakeOutFolder(context, parser, outFolder)) return kExitFailure;

  // Files named on the command line are taken as they are; folders give their ".zqf" files.
  CollectedInputs inputs;
  if (!CollectInputs(context, parser.Positional(), inputs)) return kExitFailure;
  std::vector<fs::path> containers;
  for (size_t i = 0; i < inputs.files.size(); ++i) {
    if (!inputs.fromFolder[i] || HasContainerExtension(inputs.files[i])) containers.push_back(inputs.files[i]);
  }
  if (containers.empty()) {
    ui.Error(Tr(TextId::CliDecryptNoneFound));
    return kExitFailure;
  }

  // The key store of the selected pair: the own keys, and the known correspondents whose data
  // a container may bring up to date.
  CKeyStoreSession session(context);
  const int opened = session.OpenSelected();
  if (opened != kExitSuccess) return opened;
  OwnKeys own;
  const int keysRead = ReadOwnKeys(context, session.Keys(), own);
  if (keysRead != kExitSuccess) return keysRead;

  DecryptionRequest request;
  request.containers = containers;
  request.publicKeyFile = own.publicKeyPath;
  request.privateKeyFile = own.privateKeyPath;
  request.destinationFolder = outFolder;
  request.directMode = parser.Has("--direct");
  // The save question needs someone at the terminal who has not answered everything ahead.
  request.keepStoredNames =
      parser.Has("--keep-names") || !ui.InputIsTerminal() || ui.Answers() != AnswerMode::Ask;

  // Updating a correspondent's entry is offered only to someone who can answer: without a
  // terminal and without --yes/--no the decryption goes on without the question.
  CKeyStoreSenderDirectory senders(session.Keys());
  const bool canAnswer = ui.InputIsTerminal() || ui.Answers() != AnswerMode::Ask;
  SaveDialogOnTerminal dialogs(ui);
  CDecryptionJob job(dialogs, canAnswer ? &senders : nullptr);
  const DecryptionResult result = job.Run(request);

  bool allDone = !result.stopped;
  for (const DecryptedContainer& item : result.containers) {
    if (item.status != DecryptedContainer::Status::Done) {
      allDone = false;
      continue;
    }
    context.Out() << item.output.string() << '\n';
    if (item.hasSender) {
      context.Out() << TrFormat(TextId::CliDecryptSender, item.senderName.c_str(), item.senderMail.c_str()) << '\n';
    }
  }
  context.Out().flush();
  return allDone ? kExitSuccess : kExitFailure;
}

}  // namespace sorvane::cli
