#include "gui/jobs/ServiceUserInterface.h"

#include "gui/dialogs/ProgressDiag.h"

namespace sorvane::gui {

void CServiceUserInterface::ShowMessage(const std::string& text, MessageKind kind) {
  ui_.ShowMessage(text, kind);
}

bool CServiceUserInterface::ShowMessageWithCheck(const std::string& text,
                                                 const std::string& checkLabel, MessageKind kind) {
  return ui_.ShowMessageWithCheck(text, checkLabel, kind);
}

bool CServiceUserInterface::AskYesNo(const std::string& text) { return ui_.AskYesNo(text); }

int CServiceUserInterface::AskChoice(const std::string& title, const std::string& text,
                                     const std::vector<std::string>& buttons) {
  return ui_.AskChoice(title, text, buttons);
}

std::optional<std::filesystem::path> CServiceUserInterface::ChooseFile(const FileChoice& request) {
  return ui_.ChooseFile(request);
}

std::optional<std::filesystem::path> CServiceUserInterface::ChooseFileWithCheck(
    const FileChoice& request, bool& ticked) {
  return ui_.ChooseFileWithCheck(request, ticked);
}

void CServiceUserInterface::Progress(uint64_t done, uint64_t total, const std::string& status) {
  progress_.ShowProgress(done, total, status);
}

bool CServiceUserInterface::CancelRequested() { return progress_.CancelPressed(); }

}  // namespace sorvane::gui
