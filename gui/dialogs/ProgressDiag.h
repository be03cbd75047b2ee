#pragma once
// CProgressDiag: the modal progress window of the online service. It is the 500 ms timer of
// the service jobs a flow runs (CServiceJob::Run): the window opens when a job's first poll is
// due, with the mode's title and range, shows the status text and step of every poll, and goes
// away when the job has closed. One window serves every job of a flow (the key status check
// and the registration after it).
//
// The network runs on the job's worker thread; this window only waits on the user-interface
// thread's event loop between polls, so it stays responsive. "キャンセル", Esc and the title
// bar's close button stop the job: the job closes as cancelled at once and its request is
// aborted. The 10-second watchdog is the job's own (measured with the program's clock).

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <string>

#include "net/ServicePollTimer.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sorvane::gui {

class CProgressDiag : public QDialog, public IServicePollTimer {
  Q_OBJECT

 public:
  explicit CProgressDiag(QWidget* parent = nullptr);
  ~CProgressDiag() override;

  // IServicePollTimer: opens the window for a job not shown yet, then waits for the next tick
  // (or the user's cancel) while events run.
  void WaitForNextPoll(const CServiceJob& job) override;
  void JobClosed(const CServiceJob& job) override;

  // A poll's status (from the flow's user interface, see CServiceUserInterface).
  void ShowProgress(uint64_t step, uint64_t range, const std::string& status);
  // Whether the user stopped the job shown now.
  bool CancelPressed() const { return cancelled_; }
  // The cancel button.
  void Cancel();

  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;
  void reject() override;  // Esc and the close button: cancel

 private:
  void Tick();

  QLabel* status_;
  QProgressBar* bar_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QTimer timer_;
  QEventLoop* waiting_ = nullptr;
  bool open_ = false;
  bool cancelled_ = false;
  // What the window shows, kept to re-text it in another language.
  int mode_ = 0;
  int step_ = 0;
  std::string hostName_;
  bool polled_ = false;  // the status text is a poll's (else the job's starting text)
};

}  // namespace sorvane::gui
