#pragma once
// CServiceUserInterface: the user interface of a service flow run from a window. Questions and
// messages go to the desktop program's user interface (the network message of the progress
// window under its own title); the service jobs' progress goes to the flow's progress window,
// and the user's cancel there is what stops a job.

#include "core/common/UserInterface.h"

namespace sorvane::gui {

class CProgressDiag;

class CServiceUserInterface : public IUserInterface {
 public:
  CServiceUserInterface(IUserInterface& ui, CProgressDiag& progress)
      : ui_(ui), progress_(progress) {}

  void ShowMessage(const std::string& text, MessageKind kind) override;
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override;
  bool AskYesNo(const std::string& text) override;
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override;
  std::optional<std::filesystem::path> ChooseFile(const FileChoice& request) override;
  std::optional<std::filesystem::path> ChooseFileWithCheck(const FileChoice& request,
                                                           bool& ticked) override;
  void Progress(uint64_t done, uint64_t total, const std::string& status) override;
  bool CancelRequested() override;

 private:
  IUserInterface& ui_;
  CProgressDiag& progress_;
};

}  // namespace sorvane::gui
