/*
 * Drives the modal progress window that a service job uses as its poll timer. WaitForNextPoll
 * opens the window on a job's first poll and then blocks in a nested event loop until the timer
 * ticks or the user cancels. ShowProgress puts each reported step and status on the window, and
 * JobClosed stops the timer and hides it. Cancel, Esc and the close button only set a flag and end
 * the current wait; the window stays until the job reports it has closed. The mode, step and host
 * name are kept so Retranslate can rebuild the title and status in another language.
 */
#include "gui/dialogs/ProgressDiag.h"

#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "net/ServiceJob.h"

namespace sorvane::gui {

CProgressDiag::CProgressDiag(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("serviceProgress"));
  setWindowModality(Qt::ApplicationModal);
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("serviceStatus"));
  layout->addWidget(status_);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("serviceProgressBar"));
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // The OK button of the window is never shown: the window closes by itself when done.
  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("serviceOk"));
  ok_->hide();
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("serviceCancel"));
  cancel_->setDefault(true);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &CProgressDiag::Cancel);

  // Each timeout ends one wait in WaitForNextPoll, so the interval is the job's poll period.
  timer_.setInterval(CServiceJob::kPollPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &CProgressDiag::Tick);
  Retranslate();
  status_->setText(Text(TextId::ServiceProgressInitial));
}

CProgressDiag::~CProgressDiag() {
  // A window destroyed while a job is still waiting in it ends that loop, so the caller's
  // WaitForNextPoll can return.
  if (waiting_ != nullptr) waiting_->quit();
}

void CProgressDiag::Retranslate() {
  ok_->setText(Text(TextId::ButtonOk));
  cancel_->setText(Text(TextId::ServiceCancelButton));
  bar_->setAccessibleName(Text(TextId::ServiceProgressInitial));
  // Before any job has been shown (mode 0) only the buttons and the bar's name are re-texted,
  // which leaves the constructor's initial status in place.
  if (mode_ == 0) return;
  setWindowTitle(FromUtf8(CServiceJob::TitleOf(mode_)));
  status_->setText(FromUtf8(polled_ ? CServiceJob::StatusTextFor(mode_, step_, hostName_)
                                    : Tr(TextId::ServiceStarting)));
}

void CProgressDiag::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CProgressDiag::ShowProgress(uint64_t step, uint64_t range, const std::string& status) {
  // The job reports once when it starts (before its first poll opens the window), then at
  // every poll.
  polled_ = open_;
  // The step is kept so Retranslate can rebuild this poll's status text for it.
  step_ = static_cast<int>(step);
  bar_->setRange(0, static_cast<int>(range));
  bar_->setValue(static_cast<int>(step));
  status_->setText(FromUtf8(status));
}

void CProgressDiag::WaitForNextPoll(const CServiceJob& job) {
  if (!open_) {
    open_ = true;
    // A cancel from an earlier job is forgotten only here, when a new job opens the window; until
    // then every wait returns at once.
    cancelled_ = false;
    mode_ = job.Mode();
    hostName_ = job.HostName();
    bar_->setRange(0, job.Range());
    Retranslate();
    show();
    raise();
    activateWindow();
    cancel_->setFocus();
    timer_.start();
  }
  // After a cancel no wait is started, so the job's next poll follows at once.
  if (cancelled_) return;
  // The nested loop keeps the interface thread handling events; waiting_ lets Tick, Cancel and the
  // destructor end it.
  QEventLoop loop;
  waiting_ = &loop;
  loop.exec();
  waiting_ = nullptr;
}

void CProgressDiag::JobClosed(const CServiceJob&) {
  timer_.stop();
  open_ = false;
  // Reset so that a re-text before the next job's first poll shows the starting text again.
  polled_ = false;
  hide();
}

void CProgressDiag::Tick() {
  if (waiting_ != nullptr) waiting_->quit();
}

void CProgressDiag::Cancel() {
  cancelled_ = true;
  if (waiting_ != nullptr) waiting_->quit();
}

// Esc and the close button do not close the window; they cancel, and JobClosed hides it later.
void CProgressDiag::reject() { Cancel(); }

}  // namespace sorvane::gui
