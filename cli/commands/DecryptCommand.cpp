#include "cli/commands/DecryptCommand.h"

#include <ostream>
#include <system_error>

#include "cli/ArgumentParser.h"
#include "cli/CliContext.h"
#include "cli/PathQuoting.h"
#include "cli/ScratchFolder.h"
#include "cli/commands/EncryptCommand.h"
#include "cli/commands/PipeEnds.h"
#include "core/container/DecryptionJob.h"
#include "texts/Catalogue.h"
#include "usecases/DecryptFiles.h"
#include "usecases/InputFiles.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::cli {
namespace {

namespace fs = std::filesystem;

// The terminal's side of the save dialog: the question names the container, and a bare file
// name typed in lands in the proposed folder, as it would in the dialog.
class SaveDialogOnTerminal : public IUserInterface {
 public:
  explicit SaveDialogOnTerminal(CTerminalUserInterface& terminal) : terminal_(terminal) {}

  void ShowMessage(const std::string& text, MessageKind kind) override {
    terminal_.ShowMessage(text, kind);
  }
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override {
    return terminal_.ShowMessageWithCheck(text, checkLabel, kind);
  }
  bool AskYesNo(const std::string& text) override { return terminal_.AskYesNo(text); }
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override {
    return terminal_.AskChoice(title, text, buttons);
  }
  std::optional<fs::path> ChooseFile(const FileChoice& request) override {
    FileChoice asked = request;
    if (asked.title.empty() && request.mode == FileChoice::Mode::SaveFile) {
      asked.title =
          TrFormat(TextId::CliDecryptSaveTitle, QuotedPath(request.suggested.filename()).c_str());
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

}  // namespace

std::string CDecryptCommand::Summary() const { return Tr(TextId::CliDecryptSummary); }

std::string CDecryptCommand::Usage() const { return Tr(TextId::CliDecryptUsage); }

int CDecryptCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  CArgumentParser parser;
  parser.Option("--out", true)
      .Option("--keep-names", false)
      .Option("--direct", false)
      .Option("--stdout", false)
      .Option("--allow-terminal", false);
  std::string error;
  if (!parser.Parse(args, error)) return context.UsageError(error, Name());
  if (parser.Positional().empty()) return context.UsageError(Tr(TextId::CliDecryptNoInput), Name());
  bool streamed = false;
  int code = kExitSuccess;
  if (!TakeStreamInput(context, parser.Positional(), Name(), streamed, code)) return code;
  // --stdout: the plaintext is deciphered into the scratch folder and copied out only once the
  // whole container has been deciphered and checked, so a failure writes nothing there.
  const bool toStdout = parser.Has("--stdout");
  if (toStdout) {
    if (parser.Has("--out")) return context.UsageError(Tr(TextId::CliDecryptStdoutWithOut), Name());
    if (!DataOutputAllowed(context, parser.Has("--allow-terminal"), Name())) return kExitUsage;
    context.Ui().ReserveOutputForData();
  }

  CTerminalUserInterface& ui = context.Ui();
  fs::path outFolder;
  if (!TakeOutFolder(context, parser, outFolder)) return kExitFailure;

  usecases::DecryptOrder order;
  if (!streamed) {
    // Files named on the command line are taken as they are; folders give their ".zqf" files.
    usecases::InputFiles inputs;
    if (!CollectInputs(context, parser.Positional(), inputs)) return kExitFailure;
    order.containers = usecases::ContainersAmong(inputs);
    if (order.containers.empty()) {
      ui.Error(Tr(TextId::CliDecryptNoneFound));
      return kExitFailure;
    }
    if (toStdout && order.containers.size() != 1) {
      return context.UsageError(Tr(TextId::CliDecryptStdoutOne), Name());
    }
  }

  // The key store of the selected pair: the own keys, and the known correspondents whose data
  // a container may bring up to date.
  usecases::CKeyStoreSession session(ui, context.ApplicationFolder());
  if (session.OpenSelected() != usecases::SessionStatus::Open) return kExitFailure;

  CScratchFolder scratch;
  if (streamed) {
    // The container is read whole first: its slots sit at its end. The plaintext never goes
    // beside the scratch copy: it goes to --out, or to the current folder.
    const std::string& source = parser.Positional().front();
    const std::string spoolName =
        source == "-" ? "stdin.zqf" : fs::path(source).filename().string();
    fs::path spooled;
    if (!SpoolStreamInput(context, source, scratch, spoolName.empty() ? "stdin.zqf" : spoolName,
                          spooled)) {
      return kExitFailure;
    }
    order.containers.push_back(spooled);
    std::error_code ec;
    if (outFolder.empty()) outFolder = fs::current_path(ec);
    if (outFolder.empty()) {
      ui.Error(TrFormat(TextId::FolderNotFound, "."));
      return kExitFailure;
    }
  }
  order.destinationFolder = outFolder;
  if (toStdout) {
    if (scratch.Path().empty() && !CreateScratch(context, scratch)) return kExitFailure;
    order.destinationFolder = scratch.Track(scratch.Path() / "plain", true);
    std::error_code ec;
    if (!fs::create_directory(order.destinationFolder, ec)) {
      ui.Error(TrFormat(TextId::CliScratchFailed, QuotedPath(scratch.Path()).c_str(),
                        ec.message().c_str()));
      return kExitFailure;
    }
  }
  order.directMode = parser.Has("--direct");
  // The save question needs someone at the terminal who has not answered everything ahead.
  order.keepStoredNames = toStdout || parser.Has("--keep-names") || !ui.InputIsTerminal() ||
                          ui.Answers() != AnswerMode::Ask;
  // Updating a correspondent's entry is offered only to someone who can answer: without a
  // terminal and without --yes/--no the decryption goes on without the question.
  order.offerSenderUpdates = ui.InputIsTerminal() || ui.Answers() != AnswerMode::Ask;

  // Each plaintext is listed as soon as it is in place, so that a run ended halfway (Ctrl-C)
  // has already named every file it completed. With --stdout the plaintext is the output, and
  // its sender is told on the error stream.
  order.onDecrypted = [&context, &scratch, toStdout](const DecryptedContainer& item) {
    if (toStdout) scratch.Track(item.output);
    std::ostream& lines = toStdout ? context.Err() : context.Out();
    if (!toStdout) lines << QuotedPath(item.output) << '\n';
    if (item.hasSender) {
      lines << TrFormat(TextId::CliDecryptSender, item.senderName.c_str(), item.senderMail.c_str())
            << '\n';
    }
    lines.flush();
  };

  SaveDialogOnTerminal dialogs(ui);
  usecases::CDecryptFiles decryption(dialogs, session);
  const usecases::DecryptOutcome outcome = decryption.Run(order);
  if (outcome.status == usecases::DecryptOutcome::Status::OwnKeysUnreadable) {
    ui.Error(Tr(TextId::CliNoOwnKeyPair));
    return kExitFailure;
  }
  if (!outcome.allDone) return kExitFailure;
  if (toStdout) return CopyToStandardOutput(context, outcome.containers.front().output);
  return kExitSuccess;
}

}  // namespace sorvane::cli
