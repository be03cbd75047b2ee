/*
 * Answers the core's questions and reports with Qt message boxes and file dialogs. Every dialog is
 * built inside a lambda handed to OnUiThread. OnUiThread runs it directly on the object's own
 * thread, or queues it there from a worker and blocks until it has run. Results come back through
 * variables the lambda captures by reference. Each question checks CancelRequested first and
 * returns its dismissed value without showing anything. Progress is only stored under a mutex, for
 * a reader to poll.
 */
#include "gui/jobs/QtUserInterface.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <filesystem>
#include <system_error>

#include "gui/common/UiText.h"

namespace sorvane::gui {

namespace {

// Each of the four kinds maps to its box icon; a value outside them gets no icon.
QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// A message box titled with the product name, parented to the window.
void PrepareBox(QMessageBox& box, const std::string& text, MessageKind kind) {
  box.setObjectName(QStringLiteral("sorvaneMessage"));
  box.setWindowTitle(Text(TextId::ProductName));
  box.setIcon(IconOf(kind));
  box.setText(FromUtf8(text));
  box.setWindowModality(Qt::ApplicationModal);
}

// The button's object name is the catalogue name of its text, so the button can be found by name
// whatever language is shown.
QPushButton* AddButton(QMessageBox& box, TextId text, QMessageBox::ButtonRole role) {
  QPushButton* button = box.addButton(Text(text), role);
  button->setObjectName(QString::fromLatin1(Catalogue::Name(text)));
  return button;
}

}  // namespace

CQtUserInterface::CQtUserInterface(QObject* parent) : QObject(parent) {}

void CQtUserInterface::OnUiThread(const std::function<void()>& ask) {
  // A detached interface shows nothing, so the caller's preset result (false, -1 or no path)
  // stands.
  if (detached_.load()) return;
  // asking_ is raised only while ask runs, so Asking() is true during the dialog's exec loop; each
  // call adds one, so overlapping dialogs keep it above zero.
  const auto counted = [this, &ask] {
    ++asking_;
    ask();
    --asking_;
  };
  // On the object's own thread the call is made directly, because a blocking queued call to one's
  // own thread would never be served.
  if (QThread::currentThread() == thread()) {
    counted();
    return;
  }
  // The worker waits until the object's thread has run the lambda, which is why capturing counted
  // and ask by reference holds.
  QMetaObject::invokeMethod(
      this,
      [this, &counted] {
        // Checked again here, since Detach may have come while the call waited in the queue.
        if (!detached_.load()) counted();
      },
      Qt::BlockingQueuedConnection);
}

void CQtUserInterface::ShowMessage(const std::string& text, MessageKind kind) {
  OnUiThread([&] {
    QMessageBox box(window_);
    PrepareBox(box, text, kind);
    AddButton(box, TextId::ButtonOk, QMessageBox::AcceptRole);
    box.exec();
  });
}

bool CQtUserInterface::ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                                            MessageKind kind) {
  // Stays false when the box is never shown.
  bool ticked = false;
  OnUiThread([&] {
    QMessageBox box(window_);
    PrepareBox(box, text, kind);
    AddButton(box, TextId::ButtonOk, QMessageBox::AcceptRole);
    // The check box is owned by the box and is read before the box is destroyed at the end of the
    // lambda.
    auto* check = new QCheckBox(FromUtf8(checkLabel), &box);
    check->setObjectName(QStringLiteral("messageCheck"));
    box.setCheckBox(check);
    box.exec();
    ticked = check->isChecked();
  });
  return ticked;
}

bool CQtUserInterface::AskYesNo(const std::string& text) {
  // Once a stop was asked for, the question counts as answered no without being shown.
  if (CancelRequested()) return false;
  bool yes = false;
  OnUiThread([&] {
    QMessageBox box(window_);
    PrepareBox(box, text, MessageKind::Question);
    QPushButton* yesButton = AddButton(box, TextId::ButtonYes, QMessageBox::YesRole);
    QPushButton* noButton = AddButton(box, TextId::ButtonNo, QMessageBox::NoRole);
    box.setDefaultButton(yesButton);
    // Escape counts as No, so yes is true only for a click on Yes.
    box.setEscapeButton(noButton);
    box.exec();
    yes = box.clickedButton() == yesButton;
  });
  return yes;
}

int CQtUserInterface::AskChoice(const std::string& title, const std::string& text,
                                const std::vector<std::string>& buttons) {
  if (CancelRequested()) return -1;
  // -1 means no choice: a stop was asked for, the interface is detached, or no listed button was
  // clicked. E.g. buttons {"Keep", "Replace"} and a click on Replace give 1.
  int chosen = -1;
  OnUiThread([&] {
    QMessageBox box(window_);
    PrepareBox(box, text, MessageKind::Question);
    if (!title.empty()) box.setWindowTitle(FromUtf8(title));
    std::vector<QPushButton*> pushButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
      QPushButton* button = box.addButton(FromUtf8(buttons[i]), QMessageBox::ActionRole);
      // Object names choice0, choice1 and so on follow the order of buttons.
      button->setObjectName(QStringLiteral("choice%1").arg(i));
      pushButtons.push_back(button);
    }
    if (!pushButtons.empty()) box.setDefaultButton(pushButtons.front());
    box.exec();
    for (size_t i = 0; i < pushButtons.size(); ++i) {
      if (box.clickedButton() == pushButtons[i]) chosen = static_cast<int>(i);
    }
  });
  return chosen;
}

std::optional<std::filesystem::path> CQtUserInterface::ChooseFile(const FileChoice& request) {
  bool ticked = false;
  // A copy with no check label, so no check box is added and the tick is thrown away.
  FileChoice plain = request;
  plain.checkLabel.clear();
  return ChooseFileWithCheck(plain, ticked);
}

std::optional<std::filesystem::path> CQtUserInterface::ChooseFileWithCheck(
    const FileChoice& request, bool& ticked) {
  // Cleared first, so a stopped, detached or cancelled dialog reports no tick.
  ticked = false;
  if (CancelRequested()) return std::nullopt;
  std::optional<std::filesystem::path> chosen;
  OnUiThread([&] {
    // Qt's own dialog (not the desktop's), so that it can carry the check box and the tests
    // can drive it.
    QFileDialog dialog(window_, FromUtf8(request.title));
    dialog.setObjectName(QStringLiteral("sorvaneFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString suggested = PathText(request.suggested);
    switch (request.mode) {
      case FileChoice::Mode::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
      case FileChoice::Mode::SaveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
      case FileChoice::Mode::ChooseFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!request.filter.empty()) {
      // A filter containing '|' is in the catalogue's form and is converted; any other filter is
      // used as a Qt name filter as it stands.
      const bool catalogueForm = request.filter.find('|') != std::string::npos;
      dialog.setNameFilter(catalogueForm ? FileDialogFilter(request.filter)
                                         : FromUtf8(request.filter));
    }
    if (!suggested.isEmpty()) {
      // The suggestion is a folder to start in or a file name to offer.
      std::error_code ec;
      // E.g. "/tmp/out.zqf" that is no folder opens in /tmp with out.zqf offered, while "/tmp/"
      // has an empty file name and is used as the folder. A failed folder check counts as not a
      // folder.
      if (request.mode == FileChoice::Mode::ChooseFolder || request.suggested.filename().empty() ||
          std::filesystem::is_directory(request.suggested, ec)) {
        dialog.setDirectory(suggested);
      } else {
        dialog.setDirectory(PathText(request.suggested.parent_path()));
        dialog.selectFile(PathText(request.suggested.filename()));
      }
    }
    QCheckBox* check = nullptr;
    if (!request.checkLabel.empty()) {
      check = new QCheckBox(FromUtf8(request.checkLabel), &dialog);
      check->setObjectName(QStringLiteral("fileDialogCheck"));
      if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // Added in a new row under the dialog's existing rows, spanning every column; with a
        // layout that is not a grid, the check box is not placed.
        grid->addWidget(check, grid->rowCount(), 0, 1, -1);
      }
    }
    // Only the first selected file is returned; a cancelled dialog leaves chosen empty.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = PathOf(dialog.selectedFiles().front());
    }
    if (check != nullptr) ticked = check->isChecked();
  });
  return chosen;
}

void CQtUserInterface::Progress(uint64_t done, uint64_t total, const std::string& status) {
  const std::lock_guard<std::mutex> lock(progressMutex_);
  progress_.done = done;
  progress_.total = total;
  // An empty status keeps the last one, so the counts can be updated on their own.
  if (!status.empty()) progress_.status = status;
}

void CQtUserInterface::Reset() {
  // The stop flag is atomic and needs no lock; the progress is reset under the same lock its
  // reader takes.
  cancel_.store(false);
  const std::lock_guard<std::mutex> lock(progressMutex_);
  progress_ = ProgressState();
}

CQtUserInterface::ProgressState CQtUserInterface::CurrentProgress() const {
  // Returns a copy taken under the lock, so the reader never sees done and total from different
  // calls.
  const std::lock_guard<std::mutex> lock(progressMutex_);
  return progress_;
}

}  // namespace sorvane::gui
