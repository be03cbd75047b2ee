#include "gui/jobs/JobRunner.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "gui/jobs/JobProgressDlg.h"

namespace sorvane::gui {

CJobRunner::CJobRunner(QWidget* window) : QObject(window), window_(window) {
  ui_.SetWindow(window);
}

CJobRunner::~CJobRunner() {
  if (worker_ != nullptr) {
    // The job is stopped and shows nothing more; a question it already sent this thread is
    // answered (dismissed) here, so that the wait cannot block on it.
    ui_.Detach();
    ui_.RequestCancel();
    while (!worker_->wait(10)) QCoreApplication::sendPostedEvents(&ui_);
    delete worker_;
  }
}

bool CJobRunner::Start(Work work, std::function<void()> done) {
  if (Busy()) return false;
  ui_.Reset();
  done_ = std::move(done);
  worker_ = QThread::create([this, work = std::move(work)] { work(ui_); });
  connect(worker_, &QThread::finished, this, &CJobRunner::Ended, Qt::QueuedConnection);
  worker_->start();
  QTimer::singleShot(kProgressDelayMs, this, &CJobRunner::ShowProgress);
  Q_EMIT Started();
  return true;
}

void CJobRunner::Cancel() {
  if (!Busy()) return;
  ui_.RequestCancel();
}

void CJobRunner::ShowProgress() {
  if (!Busy() || progress_ != nullptr) return;
  // A question of the job is on screen: the progress window would cover it. It comes once
  // the question is answered and the job still runs.
  if (ui_.Asking()) {
    QTimer::singleShot(kProgressDelayMs, this, &CJobRunner::ShowProgress);
    return;
  }
  progress_ = new CJobProgressDlg(ui_, window_);
  progress_->setAttribute(Qt::WA_DeleteOnClose);
  progress_->setWindowModality(Qt::WindowModal);
  if (ui_.CancelRequested()) progress_->Cancel();
  progress_->show();
}

void CJobRunner::Ended() {
  QThread* worker = worker_;
  worker_ = nullptr;
  worker->wait();  // finished was emitted: the thread is ending, this returns at once
  delete worker;
  if (progress_ != nullptr) {
    progress_->JobEnded();
    progress_->close();
  }
  std::function<void()> done = std::move(done_);
  done_ = nullptr;
  if (done) done();
  Q_EMIT Finished();
}

}  // namespace sorvane::gui
