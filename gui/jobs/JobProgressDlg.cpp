/*
 * Polls CQtUserInterface::CurrentProgress every 50 ms and shows the status text and a bar of the
 * done fraction. The cancel button, Esc and the title-bar close button all lead to Cancel, which
 * asks the interface to stop the job once and disables the button. Close events are ignored until
 * JobEnded sets ended_, so the window stays up until the job has ended.
 */
#include "gui/jobs/JobProgressDlg.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/jobs/QtUserInterface.h"

namespace sorvane::gui {

namespace {
// The bar counts in thousandths so that any 64-bit total fits its int range.
constexpr int kBarSteps = 1000;
}  // namespace

CJobProgressDlg::CJobProgressDlg(CQtUserInterface& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
  setObjectName(QStringLiteral("jobProgress"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("progressStatus"));
  status_->setWordWrap(true);
  status_->setMinimumWidth(360);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setRange(0, kBarSteps);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("progressCancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &CJobProgressDlg::Cancel);
  connect(&timer_, &QTimer::timeout, this, &CJobProgressDlg::Refresh);
  timer_.start(50);
  Retranslate();
}

void CJobProgressDlg::Retranslate() {
  cancel_->setText(Text(TextId::ButtonCancel));
  // The bar's accessible name is the progress text up to its first colon; a text with no colon is
  // used whole.
  bar_->setAccessibleName(Text(TextId::ProgressProcessingFile).section(QLatin1Char(':'), 0, 0));
  // Sets the product name only when the title is empty or is still the product name, so a title
  // set from outside this class survives a language change.
  if (windowTitle().isEmpty() || windowTitle() == Text(TextId::ProductName)) {
    setWindowTitle(Text(TextId::ProductName));
  }
  Refresh();
}

void CJobProgressDlg::Refresh() {
  const CQtUserInterface::ProgressState state = ui_.CurrentProgress();
  // Once cancelling, the job's own status text is replaced by the stopping message on every
  // refresh.
  if (cancelling_) {
    status_->setText(Text(TextId::JobStopping));
  } else {
    status_->setText(FromUtf8(state.status));
  }
  if (state.total == 0) {
    bar_->setRange(0, 0);  // busy indicator: the amount of work is not known
  } else {
    bar_->setRange(0, kBarSteps);
    // done is capped at total, so the value never passes kBarSteps; for example, 3 done of 8 gives
    // 0.375 × 1000 = 375.
    const uint64_t done = state.done < state.total ? state.done : state.total;
    bar_->setValue(
        static_cast<int>(static_cast<double>(done) / static_cast<double>(state.total) * kBarSteps));
  }
}

void CJobProgressDlg::JobEnded() {
  ended_ = true;
  timer_.stop();
  QDialog::accept();
}

void CJobProgressDlg::Cancel() {
  // A second request (button, Esc or close) returns at once, so RequestCancel is sent only once.
  if (cancelling_) return;
  cancelling_ = true;
  ui_.RequestCancel();
  cancel_->setEnabled(false);
  Refresh();
}

void CJobProgressDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CJobProgressDlg::reject() { Cancel(); }

void CJobProgressDlg::closeEvent(QCloseEvent* event) {
  // Only after JobEnded does a close go through; before that, closing asks the job to stop and the
  // window stays.
  if (ended_) {
    event->accept();
    return;
  }
  Cancel();
  event->ignore();
}

}  // namespace sorvane::gui
