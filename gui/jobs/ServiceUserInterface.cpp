/*
 * Passes questions, messages and file choices unchanged to the wrapped user interface, with one
 * exception: the progress window's network-unavailable text, which gets its own box titled for it.
 * Progress and the stop flag come from the flow's progress window instead of the wrapped
 * interface, so a cancel there is what stops the service job.
 */
#include "gui/jobs/ServiceUserInterface.h"

#include <QMessageBox>
#include <QPushButton>

#include "gui/common/UiText.h"
#include "gui/dialogs/ProgressDiag.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {

void CServiceUserInterface::ShowMessage(const std::string& text, MessageKind kind) {
  // The core's messages carry no title of their own. The progress window's network message is
  // the one the service windows title themselves: "ネットワークに接続できません - SORVANE".
  if (text != Tr(TextId::ServiceNetworkUnavailableDetail)) {
    ui_.ShowMessage(text, kind);
    return;
  }
  // Parented to the progress window's parent. This box is built and run right here, not through
  // the wrapped interface, so it is not queued to another thread and does not check for a stop or
  // detach.
  QMessageBox box(progress_.parentWidget());
  box.setObjectName(QStringLiteral("sorvaneMessage"));
  box.setWindowTitle(Text(TextId::ServiceNetworkUnavailableTitle));
  box.setIcon(QMessageBox::Critical);
  box.setText(FromUtf8(text));
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box.addButton(Text(TextId::ButtonOk), QMessageBox::AcceptRole);
  ok->setObjectName(QString::fromLatin1(Catalogue::Name(TextId::ButtonOk)));
  box.exec();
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
  // Goes straight to the progress window; the wrapped interface's progress is left untouched.
  progress_.ShowProgress(done, total, status);
}

// The stop is read from the progress window's cancel, not from the wrapped interface's flag.
bool CServiceUserInterface::CancelRequested() { return progress_.CancelPressed(); }

}  // namespace sorvane::gui
