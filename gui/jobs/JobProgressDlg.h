#pragma once
// CJobProgressDlg: the progress window of a running job: what the job is doing, a bar, and a
// cancel button that sets the job's stop flag. It reads the job's progress on a 50 ms timer,
// so a job never waits for the window to paint. Closing the window (Esc, the title bar) asks
// the job to stop; the window goes away when the job has ended.

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sorvane::gui {

class CQtUserInterface;

class CJobProgressDlg : public QDialog {
  Q_OBJECT

 public:
  CJobProgressDlg(CQtUserInterface& ui, QWidget* parent);

  void Retranslate();
  // Reads the job's progress now (the timer does it every 50 ms).
  void Refresh();
  // The job has ended: the window may close.
  void JobEnded();
  // The cancel button: asks the job to stop.
  void Cancel();

 protected:
  void changeEvent(QEvent* event) override;
  void reject() override;  // Esc and the close button: cancel, stay until the job has ended
  void closeEvent(QCloseEvent* event) override;

 private:
  CQtUserInterface& ui_;
  QLabel* status_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer timer_;
  bool cancelling_ = false;
  bool ended_ = false;
};

}  // namespace sorvane::gui
