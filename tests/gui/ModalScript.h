#pragma once
// Answers the modal windows a test's actions open, in order, as a user would: each step gets
// the active modal widget (a message box, a file dialog, a question) and works it through its
// real controls. Every message box's text is recorded, so a test asserts what the user saw.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

namespace sorvane::test {

class ModalScript {
 public:
  using Step = std::function<void(QWidget* modal)>;
  // A step that sets this property on its window keeps that window from taking further steps
  // when it becomes the active modal window again (after the messages it showed).
  static constexpr const char* kTakenOver = "modalScriptTakenOver";

  ModalScript();
  ~ModalScript();

  // Adds a step for the next modal window.
  ModalScript& Then(Step step);
  // Steps that press a message box button by its catalogue slot name (e.g. "ButtonYes"),
  // or the nth button of a multi-button question.
  ModalScript& Press(const char* buttonSlot);
  ModalScript& Choose(int buttonIndex);
  // A file dialog step: types path and accepts; tick sets the dialog's check box.
  ModalScript& SaveAs(const QString& path, bool tick = false);

  // The texts of the message boxes answered so far.
  const QStringList& Texts() const { return texts_; }
  // True when every step was used.
  bool Done() const { return steps_.empty(); }

 private:
  void Poll();

  std::deque<Step> steps_;
  QStringList texts_;
  QPointer<QWidget> last_;
  QTimer timer_;
};

}  // namespace sorvane::test
