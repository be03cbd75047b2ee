/*
 * A 10 ms timer polls for the active modal window and gives each new one the next queued step.
 * This lets tests drive code that blocks in a dialog's own event loop. Press, Choose and SaveAs
 * build steps that find controls by object name. When a control is missing, they fail the test and
 * close the window so the blocked call returns. Poll records message box texts and skips progress
 * windows, the window it last answered, and windows marked taken over.
 */
#include "tests/gui/ModalScript.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace sorvane::test {

ModalScript::ModalScript() {
  // The timer keeps firing inside a modal's nested event loop, so Poll sees windows opened by
  // blocking calls.
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(10);
}

ModalScript::~ModalScript() { timer_.stop(); }

ModalScript& ModalScript::Then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

ModalScript& ModalScript::Press(const char* buttonSlot) {
  const QString name = QString::fromLatin1(buttonSlot);
  return Then([name](QWidget* modal) {
    auto* button = modal->findChild<QPushButton*>(name);
    if (button == nullptr) {
      ADD_FAILURE() << "no button " << name.toStdString();
      // Closing the window lets the blocked call return, so the test reports the failure instead
      // of hanging.
      modal->close();
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

ModalScript& ModalScript::Choose(int buttonIndex) {
  return Then([buttonIndex](QWidget* modal) {
    // Index 2 looks for a button named "choice2".
    auto* button = modal->findChild<QPushButton*>(QStringLiteral("choice%1").arg(buttonIndex));
    if (button == nullptr) {
      ADD_FAILURE() << "no choice " << buttonIndex;
      modal->close();
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

ModalScript& ModalScript::SaveAs(const QString& path, bool tick) {
  return Then([path, tick](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "expected a file dialog";
      modal->close();
      return;
    }
    if (tick) {
      auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("fileDialogCheck"));
      if (check == nullptr) {
        ADD_FAILURE() << "the file dialog has no check box";
      } else {
        check->setChecked(true);
      }
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
      ADD_FAILURE() << "the file dialog has no name field";
      // Rejecting ends the file dialog, so the call that opened it returns.
      dialog->reject();
      return;
    }
    name->setText(path);
    // Return accepts the dialog with the typed path.
    QTest::keyClick(name, Qt::Key_Return);
  });
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // Comparing with last_ keeps one window from getting a second step while it stays active. As a
  // QPointer, last_ turns null once that window is deleted.
  if (modal == nullptr || modal == last_ || !modal->isVisible()) return;
  // The progress windows of jobs and of the online service are not questions; a window a
  // step has taken over (a wizard whose pages show messages) is not asked again.
  if (modal->objectName() == QLatin1String("jobProgress") ||
      modal->objectName() == QLatin1String("serviceProgress") ||
      modal->property(kTakenOver).toBool()) {
    return;
  }
  // Set before the empty check, so an unexpected window is also reported only once.
  last_ = modal;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) texts_ << box->text();
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected modal window: "
                  << (qobject_cast<QMessageBox*>(modal)
                          ? qobject_cast<QMessageBox*>(modal)->text().toStdString()
                          : modal->metaObject()->className());
    modal->close();
    return;
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  // Answered once the window's own event loop runs.
  QTimer::singleShot(0, modal, [step, modal] { step(modal); });
}

}  // namespace sorvane::test
