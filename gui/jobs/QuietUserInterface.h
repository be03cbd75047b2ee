#pragma once
// A user interface that shows nothing and dismisses every question: for reading the key store
// to fill a list, where a problem is shown by the list itself rather than by a message.

#include "core/common/UserInterface.h"

namespace sorvane::gui {

class CQuietUserInterface : public IUserInterface {
 public:
  void ShowMessage(const std::string&, MessageKind) override {}
  bool ShowMessageWithCheck(const std::string&, const std::string&, MessageKind) override {
    return false;
  }
  bool AskYesNo(const std::string&) override { return false; }
  int AskChoice(const std::string&, const std::string&, const std::vector<std::string>&) override {
    return -1;
  }
  std::optional<std::filesystem::path> ChooseFile(const FileChoice&) override {
    return std::nullopt;
  }
  void Progress(uint64_t, uint64_t, const std::string&) override {}
};

}  // namespace sorvane::gui
