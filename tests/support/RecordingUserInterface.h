#pragma once
// A user interface for tests: records every message and question, and answers questions from
// scripted queues (a question with no scripted answer fails the test).

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane::test {

class RecordingUserInterface : public IUserInterface {
 public:
  struct Shown {
    std::string text;
    MessageKind kind;
  };

  void ShowMessage(const std::string& text, MessageKind kind) override;
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override;
  bool AskYesNo(const std::string& text) override;
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override;
  std::optional<std::filesystem::path> ChooseFile(const FileChoice& request) override;
  // Records the box's label and ticks it when fileCheckAnswers says so (not ticked when empty).
  std::optional<std::filesystem::path> ChooseFileWithCheck(const FileChoice& request,
                                                           bool& ticked) override;
  void Progress(uint64_t done, uint64_t total, const std::string& status) override;
  bool CancelRequested() override { return cancel; }

  // Scripted answers, consumed in order.
  std::deque<bool> yesNoAnswers;
  std::deque<int> choiceAnswers;
  std::deque<bool> checkAnswers;
  std::deque<std::optional<std::filesystem::path>> fileAnswers;
  std::deque<bool> fileCheckAnswers;  // the check box of a file choice, per choice
  bool cancel = false;

  // What happened, in order.
  std::vector<Shown> messages;               // ShowMessage and ShowMessageWithCheck
  std::vector<std::string> questions;        // AskYesNo and AskChoice texts
  std::vector<std::string> fileCheckLabels;  // the check boxes of file choices shown
  std::vector<std::string> progressTexts;
  std::vector<std::pair<uint64_t, uint64_t>> progressSteps;  // done, total of every report

  // Texts of all messages, for assertions.
  std::vector<std::string> MessageTexts() const;
};

}  // namespace sorvane::test
