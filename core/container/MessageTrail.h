#pragma once
// CMessageTrail: passes everything on to the user interface it wraps and keeps the last warning
// or error shown since Clear. A job wraps its interface in one so that it can say for each file
// why it was skipped or failed with the very text the user saw, whoever showed it (the job, the
// container reader, the provider layer). A hook set with BeforeUserSees runs before every message
// and question (not before progress): a job that holds finished files back flushes them there,
// so that the user learns about files in the order they were given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane {

class CMessageTrail : public IUserInterface {
 public:
  explicit CMessageTrail(IUserInterface& inner) : inner_(inner) {}

  void ShowMessage(const std::string& text, MessageKind kind) override;
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override;
  bool AskYesNo(const std::string& text) override {
    Before();
    return inner_.AskYesNo(text);
  }
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override {
    Before();
    return inner_.AskChoice(title, text, buttons);
  }
  std::optional<std::filesystem::path> ChooseFile(const FileChoice& request) override {
    Before();
    return inner_.ChooseFile(request);
  }
  std::optional<std::filesystem::path> ChooseFileWithCheck(const FileChoice& request,
                                                           bool& ticked) override {
    Before();
    return inner_.ChooseFileWithCheck(request, ticked);
  }
  void Progress(uint64_t done, uint64_t total, const std::string& status) override {
    inner_.Progress(done, total, status);
  }
  bool CancelRequested() override { return inner_.CancelRequested(); }

  // Runs hook before each message and question from now on (none: an empty function).
  void BeforeUserSees(std::function<void()> hook) { before_ = std::move(hook); }
  // Forgets the messages shown so far.
  void Clear() { last_.clear(); }
  // The last warning or error shown since Clear; empty when there was none.
  const std::string& Last() const { return last_; }

 private:
  void Remember(const std::string& text, MessageKind kind);
  void Before() {
    if (before_) before_();
  }

  IUserInterface& inner_;
  std::function<void()> before_;
  std::string last_;
};

}  // namespace sorvane
