/*
 * Stands in for the user interface by recording every message, question and progress step, and
 * answering from queues the test fills in advance. Each queue is consumed front first. An empty
 * queue for a yes/no, choice or file question fails the test and gives a refusal, while an empty
 * check-answer queue just leaves the box unticked. ChooseFileWithCheck records its label and then
 * goes through ChooseFile, so it draws from both the check queue and the file queue.
 */
#include "tests/support/RecordingUserInterface.h"

#include <gtest/gtest.h>

namespace sorvane::test {

void RecordingUserInterface::ShowMessage(const std::string& text, MessageKind kind) {
  messages.push_back({text, kind});
}

bool RecordingUserInterface::ShowMessageWithCheck(const std::string& text, const std::string&,
                                                  MessageKind kind) {
  messages.push_back({text, kind});
  // No queued answer leaves the box unticked without failing the test.
  if (checkAnswers.empty()) return false;
  const bool ticked = checkAnswers.front();
  checkAnswers.pop_front();
  return ticked;
}

bool RecordingUserInterface::AskYesNo(const std::string& text) {
  questions.push_back(text);
  if (yesNoAnswers.empty()) {
    ADD_FAILURE() << "unexpected yes/no question: " << text;
    return false;
  }
  const bool answer = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return answer;
}

int RecordingUserInterface::AskChoice(const std::string&, const std::string& text,
                                      const std::vector<std::string>&) {
  questions.push_back(text);
  if (choiceAnswers.empty()) {
    ADD_FAILURE() << "unexpected choice question: " << text;
    return -1;
  }
  const int answer = choiceAnswers.front();
  choiceAnswers.pop_front();
  return answer;
}

std::optional<std::filesystem::path> RecordingUserInterface::ChooseFile(const FileChoice& request) {
  questions.push_back(request.title);
  if (fileAnswers.empty()) {
    ADD_FAILURE() << "unexpected file choice: " << request.title;
    return std::nullopt;
  }
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

std::optional<std::filesystem::path> RecordingUserInterface::ChooseFileWithCheck(
    const FileChoice& request, bool& ticked) {
  fileCheckLabels.push_back(request.checkLabel);
  // Reset first, so the caller's flag is defined when no check answer is queued.
  ticked = false;
  if (!fileCheckAnswers.empty()) {
    ticked = fileCheckAnswers.front();
    fileCheckAnswers.pop_front();
  }
  // Records the title and takes a file answer just as a plain file choice does.
  return ChooseFile(request);
}

void RecordingUserInterface::Progress(uint64_t done, uint64_t total, const std::string& status) {
  progressSteps.emplace_back(done, total);
  // Every done/total pair is recorded, but a status text is added only when it differs from the
  // last one, so the list shows each change once.
  if (progressTexts.empty() || progressTexts.back() != status) progressTexts.push_back(status);
}

std::vector<std::string> RecordingUserInterface::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(m.text);
  return texts;
}

}  // namespace sorvane::test
