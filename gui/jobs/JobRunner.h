#pragma once
// CJobRunner: runs one job at a time on a worker thread, with the progress window over the
// owner window. The job asks and reports through the runner's CQtUserInterface; the owner
// learns of the end on the user-interface thread. The user-interface thread never waits for
// the worker: a job that must stop is asked to, and ends on its own.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "gui/jobs/JobProgressDlg.h"
#include "gui/jobs/QtUserInterface.h"

class QThread;
class QWidget;

namespace sorvane::gui {

class CJobRunner : public QObject {
  Q_OBJECT

 public:
  using Work = std::function<void(IUserInterface& ui)>;

  explicit CJobRunner(QWidget* window);
  // A job still running when the runner goes is stopped and waited for; it shows nothing more.
  ~CJobRunner() override;

  bool Busy() const { return worker_ != nullptr; }
  // Starts work on a worker thread; then, on the user-interface thread, done. False (and
  // nothing started) when a job already runs.
  bool Start(Work work, std::function<void()> done = {});
  // Asks the running job to stop.
  void Cancel();

  CQtUserInterface& Ui() { return ui_; }
  // The progress window of the running job; null when none is shown.
  CJobProgressDlg* ProgressWindow() const { return progress_; }

  // How long a job runs before its progress window appears (a short job shows none).
  static constexpr int kProgressDelayMs = 200;

 Q_SIGNALS:
  void Started();
  void Finished();

 private:
  void ShowProgress();
  void Ended();

  QWidget* window_;
  CQtUserInterface ui_;
  QThread* worker_ = nullptr;
  QPointer<CJobProgressDlg> progress_;
  std::function<void()> done_;
};

}  // namespace sorvane::gui
