#pragma once
// CTerminalUserInterface: IUserInterface for the terminal. Errors and warnings go to the error
// stream, other messages to the output stream. Questions are asked on the terminal when the
// input is one; --yes / --no answer them without asking. A yes/no question takes the words of
// the current language (CliYesWord, CliNoWord; letter case ignored) or a plain y or n.
// Without a terminal and without those flags a question cannot be answered: it is shown as an
// error naming the flags, answered "no" (dismissed), and remembered so that the command exits
// with a usage error. The progress bar is drawn on the error stream only when that stream is a
// terminal. Whether the output stream is a terminal is known too, so that binary data is not
// poured onto one.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane::cli {

enum class AnswerMode { Ask, Yes, No };

class CTerminalUserInterface : public IUserInterface {
 public:
  CTerminalUserInterface(std::istream& in, std::ostream& out, std::ostream& err,
                         bool inputIsTerminal, bool errorIsTerminal, bool outputIsTerminal = false);
  // The process's standard streams, with isatty() deciding the three flags.
  static std::unique_ptr<CTerminalUserInterface> ForProcess();

  void SetAnswerMode(AnswerMode mode) { answerMode_ = mode; }
  AnswerMode Answers() const { return answerMode_; }
  // True once a question could not be answered (no terminal, no --yes/--no).
  bool QuestionUnanswered() const { return questionUnanswered_; }
  // For a command that has told the user what an unanswered question left undone after its
  // work was done: the run then ends with the command's own failure code, not as a usage error.
  void ClearQuestionUnanswered() { questionUnanswered_ = false; }
  // True when questions can be asked on the terminal (standard input is one).
  bool InputIsTerminal() const { return inputIsTerminal_; }
  // True when the output stream is a terminal.
  bool OutputIsTerminal() const { return outputIsTerminal_; }
  // For a command that reads its data from the input stream: no answer can be read from it
  // afterwards, so questions are treated as on a run without a terminal.
  void InputConsumed() { inputIsTerminal_ = false; }
  // For a command whose output stream carries data (a container or a plaintext): every message
  // goes to the error stream from now on.
  void ReserveOutputForData() { outputReserved_ = true; }

  // The data of a command that reads standard input ("-").
  std::istream& In() { return in_; }
  std::ostream& Out();
  std::ostream& Err();

  void ShowMessage(const std::string& text, MessageKind kind) override;
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override;
  bool AskYesNo(const std::string& text) override;
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override;
  std::optional<std::filesystem::path> ChooseFile(const FileChoice& request) override;
  void Progress(uint64_t done, uint64_t total, const std::string& status) override;

 private:
  // Ends a progress line still open on the error stream before anything else is written.
  void EndProgressLine();
  // Reads one line from the terminal; false at the end of the input.
  bool ReadLine(std::string& line);
  void Unanswerable(const std::string& message);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool inputIsTerminal_;
  bool errorIsTerminal_;
  bool outputIsTerminal_;
  bool outputReserved_ = false;
  AnswerMode answerMode_ = AnswerMode::Ask;
  bool questionUnanswered_ = false;
  bool progressLineOpen_ = false;
};

}  // namespace sorvane::cli
