/*
 * Implements the terminal user interface over three injected streams and the isatty flags. Every
 * way of writing first ends an open progress line, so text never lands after the bar. Each
 * question follows one order: a --yes or --no answer is echoed on the error stream; without a
 * terminal the question is reported as unanswerable and dismissed; otherwise the prompt goes to
 * the error stream, and trimmed lines are read until one is valid or the input ends.
 */
#include "cli/TerminalUserInterface.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "texts/Catalogue.h"

namespace sorvane::cli {
namespace {

// Casts through unsigned char, since std::tolower is undefined for negative char values; only
// single-byte letters change.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Strips spaces, tabs and carriage returns at both ends, so a CRLF line compares like a plain one:
// "  y\r" gives "y", and an all-blank line gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

constexpr int kBarWidth = 30;

}  // namespace

CTerminalUserInterface::CTerminalUserInterface(std::istream& in, std::ostream& out,
                                               std::ostream& err, bool inputIsTerminal,
                                               bool errorIsTerminal, bool outputIsTerminal)
    : in_(in),
      out_(out),
      err_(err),
      inputIsTerminal_(inputIsTerminal),
      errorIsTerminal_(errorIsTerminal),
      outputIsTerminal_(outputIsTerminal) {}

std::unique_ptr<CTerminalUserInterface> CTerminalUserInterface::ForProcess() {
  return std::make_unique<CTerminalUserInterface>(
      std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
      ::isatty(STDOUT_FILENO) == 1);
}

std::ostream& CTerminalUserInterface::Out() {
  EndProgressLine();
  return out_;
}

std::ostream& CTerminalUserInterface::Err() {
  EndProgressLine();
  return err_;
}

void CTerminalUserInterface::EndProgressLine() {
  if (progressLineOpen_) {
    err_ << '\n';
    err_.flush();
    progressLineOpen_ = false;
  }
}

void CTerminalUserInterface::ShowMessage(const std::string& text, MessageKind kind) {
  EndProgressLine();
  // Every kind other than Error and Warning goes to the output stream, unless ReserveOutputForData
  // has been called.
  const bool toError =
      outputReserved_ || kind == MessageKind::Error || kind == MessageKind::Warning;
  std::ostream& stream = toError ? err_ : out_;
  stream << text << '\n';
  stream.flush();
}

bool CTerminalUserInterface::ShowMessageWithCheck(const std::string& text, const std::string&,
                                                  MessageKind kind) {
  // A terminal has no check box: the notice is shown and "do not show again" stays unticked.
  ShowMessage(text, kind);
  return false;
}

bool CTerminalUserInterface::ReadLine(std::string& line) {
  if (!std::getline(in_, line)) return false;
  line = Trimmed(line);
  return true;
}

void CTerminalUserInterface::Unanswerable(const std::string& message) {
  questionUnanswered_ = true;
  EndProgressLine();
  err_ << message << '\n';
  err_.flush();
}

bool CTerminalUserInterface::AskYesNo(const std::string& text) {
  EndProgressLine();
  const char* yesWord = Tr(TextId::CliYesWord);
  const char* noWord = Tr(TextId::CliNoWord);
  // With --yes or --no, the question and the chosen word are still written to the error stream, so
  // the run shows what was decided.
  if (answerMode_ != AnswerMode::Ask) {
    const bool yes = answerMode_ == AnswerMode::Yes;
    err_ << text << '\n'
         << (yes ? TrFormat(TextId::CliAnsweredYes, yesWord)
                 : TrFormat(TextId::CliAnsweredNo, noWord))
         << '\n';
    err_.flush();
    return yes;
  }
  if (!inputIsTerminal_) {
    Unanswerable(TrFormat(TextId::CliQuestionNeedsFlag, text.c_str()));
    return false;
  }
  const std::string prompt = TrFormat(TextId::CliYesNoPrompt, yesWord, noWord);
  err_ << text << prompt;
  err_.flush();
  std::string line;
  // Loops until a valid answer; each wrong answer repeats the retry text and the prompt.
  while (ReadLine(line)) {
    // The words of the current language (letter case ignored) and the plain y and n.
    const std::string answer = Lower(line);
    if (answer == "y" || answer == Lower(yesWord)) return true;
    if (answer == "n" || answer == Lower(noWord)) return false;
    err_ << TrFormat(TextId::CliYesNoRetry, yesWord, noWord) << prompt;
    err_.flush();
  }
  err_ << '\n';
  return false;  // end of input: no
}

int CTerminalUserInterface::AskChoice(const std::string& title, const std::string& text,
                                      const std::vector<std::string>& buttons) {
  EndProgressLine();
  const std::string question = title.empty() ? text : title + "\n" + text;
  // With no buttons there is nothing to choose: the text is only shown, and -1 (dismissed) is
  // returned.
  if (buttons.empty()) {
    ShowMessage(question, MessageKind::Question);
    return -1;
  }
  if (answerMode_ != AnswerMode::Ask) {
    err_ << question << '\n';
    // --yes takes the first button, and --no dismisses with -1.
    if (answerMode_ == AnswerMode::Yes) {
      err_ << TrFormat(TextId::CliAnsweredChoice, buttons[0].c_str()) << '\n';
      err_.flush();
      return 0;
    }
    err_ << Tr(TextId::CliAnsweredDismiss) << '\n';
    err_.flush();
    return -1;
  }
  if (!inputIsTerminal_) {
    Unanswerable(TrFormat(TextId::CliQuestionNeedsFlag, question.c_str()));
    return -1;
  }
  err_ << question << '\n';
  // Buttons are numbered from 1 for the user, while the index returned counts from 0.
  for (size_t i = 0; i < buttons.size(); ++i) err_ << "  " << (i + 1) << ") " << buttons[i] << '\n';
  const int count = static_cast<int>(buttons.size());
  err_ << TrFormat(TextId::CliChoicePrompt, count);
  err_.flush();
  std::string line;
  while (ReadLine(line)) {
    if (line.empty()) return -1;
    char* end = nullptr;
    const long number = std::strtol(line.c_str(), &end, 10);
    // The whole line must be a number from 1 to count: with three buttons, "2" returns 1, while
    // "2x", "0" and "4" ask again.
    if (end != nullptr && *end == '\0' && number >= 1 && number <= count) {
      return static_cast<int>(number - 1);
    }
    err_ << TrFormat(TextId::CliChoiceRetry, count) << '\n'
         << TrFormat(TextId::CliChoicePrompt, count);
    err_.flush();
  }
  err_ << '\n';
  return -1;
}

std::optional<std::filesystem::path> CTerminalUserInterface::ChooseFile(const FileChoice& request) {
  EndProgressLine();
  const std::string suggested = request.suggested.string();
  // --no declines any file choice without printing anything.
  if (answerMode_ == AnswerMode::No) return std::nullopt;
  // --yes only answers when there is a suggestion; without one, the choice falls through to the
  // terminal, or to Unanswerable when there is no terminal.
  if (answerMode_ == AnswerMode::Yes && !suggested.empty()) {
    err_ << request.title << '\n' << TrFormat(TextId::CliAnsweredChoice, suggested.c_str()) << '\n';
    err_.flush();
    return request.suggested;
  }
  if (!inputIsTerminal_) {
    Unanswerable(TrFormat(TextId::CliFileChoiceNeedsTerminal, request.title.c_str()));
    return std::nullopt;
  }
  err_ << request.title << '\n';
  if (suggested.empty()) {
    err_ << Tr(TextId::CliFilePrompt);
  } else {
    err_ << TrFormat(TextId::CliFilePromptWithDefault, suggested.c_str());
  }
  err_.flush();
  std::string line;
  if (!ReadLine(line)) {
    err_ << '\n';
    return std::nullopt;
  }
  // Enter alone takes the suggestion, or declines when there is none; any other text is used as a
  // path exactly as typed, relative or not.
  if (line.empty()) {
    if (suggested.empty()) return std::nullopt;
    return request.suggested;
  }
  return std::filesystem::path(line);
}

void CTerminalUserInterface::Progress(uint64_t done, uint64_t total, const std::string& status) {
  // Nothing is drawn when the error stream is not a terminal, and progressLineOpen_ then stays
  // false.
  if (!errorIsTerminal_) return;
  err_ << '\r';
  if (total > 0) {
    // Worked example: done 45 of 60 gives filled 45*30/60 = 22 of 30 marks and 75 percent; a done
    // count past the total is clamped, so the bar never overruns.
    const uint64_t shown = std::min(done, total);
    const int filled = static_cast<int>(shown * kBarWidth / total);
    const int percent = static_cast<int>(shown * 100 / total);
    err_ << '[' << std::string(static_cast<size_t>(filled), '#')
         << std::string(static_cast<size_t>(kBarWidth - filled), '-') << "] ";
    // Pads the percentage to three columns, so the status text does not shift as the number grows.
    if (percent < 100) err_ << ' ';
    if (percent < 10) err_ << ' ';
    err_ << percent << "% ";
  } else {
    err_ << done << ' ';
  }
  err_ << status << "\x1b[K";  // clear what a longer earlier line left
  err_.flush();
  progressLineOpen_ = true;
  // A finished bar is ended at once, so the next output starts on a new line.
  if (total > 0 && done >= total) EndProgressLine();
}

}  // namespace sorvane::cli
