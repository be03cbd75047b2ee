/*
 * Builds the repair window and runs the request through a CJobRunner. The constructor loads the
 * key backup settings once, quietly, only to learn the fragment path it shows. SendRequest loads
 * them again inside the job with the runner's user interface, so that run talks to the user. While
 * a job runs, all three buttons are disabled and reject() does nothing. The job's completion
 * callback accepts the dialog.
 */
#include "gui/dialogs/KeyRepairDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "platform/PathQueries.h"
#include "usecases/KeyBackupRun.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CKeyRepairDlg::CKeyRepairDlg(fs::path appFolder, std::function<void()> showReadMe, QWidget* parent)
    : QDialog(parent),
      appFolder_(std::move(appFolder)),
      showReadMe_(std::move(showReadMe)),
      jobs_(new CJobRunner(this)) {
  setObjectName(QStringLiteral("keyRepairWindow"));
  {
    // The quiet interface keeps this first load from showing messages. If the load is not Ready,
    // fragment_ stays empty and the window says the file is not set. The block ends the run before
    // the widgets are built.
    CQuietUserInterface quiet;
    usecases::CKeyBackupRun run(quiet, appFolder_);
    if (run.Load() == usecases::CKeyBackupRun::Status::Ready) fragment_ = run.FragmentPath();
  }

  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("repairText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);

  auto* files = new QGridLayout();
  fragmentLabel_ = new QLabel(this);
  fragmentLabel_->setObjectName(QStringLiteral("fragmentLabel"));
  fragmentValue_ = new QLabel(this);
  fragmentValue_->setObjectName(QStringLiteral("fragmentFile"));
  // The path can be selected and copied. StrongFocus lets the keyboard reach it, which the label's
  // buddy mnemonic needs.
  fragmentValue_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  fragmentValue_->setFocusPolicy(Qt::StrongFocus);
  fragmentLabel_->setBuddy(fragmentValue_);
  files->addWidget(fragmentLabel_, 0, 0);
  files->addWidget(fragmentValue_, 0, 1);
  files->setColumnStretch(1, 1);
  layout->addLayout(files);

  auto* buttons = new QHBoxLayout();
  yes_ = new QPushButton(this);
  yes_->setObjectName(QStringLiteral("repairYes"));
  // Enter means Yes, the request.
  yes_->setDefault(true);
  no_ = new QPushButton(this);
  no_->setObjectName(QStringLiteral("repairNo"));
  readMe_ = new QPushButton(this);
  readMe_->setObjectName(QStringLiteral("repairReadMe"));
  buttons->addStretch();
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  buttons->addWidget(readMe_);
  layout->addLayout(buttons);

  connect(yes_, &QPushButton::clicked, this, &CKeyRepairDlg::SendRequest);
  // No goes through the reject override, so it is ignored while a job is busy.
  connect(no_, &QPushButton::clicked, this, &CKeyRepairDlg::reject);
  connect(readMe_, &QPushButton::clicked, this, &CKeyRepairDlg::ShowReadMe);
  // The window waits while the mail is handed over.
  connect(jobs_, &CJobRunner::Started, this, [this] {
    // Nothing here enables the buttons again; the completion callback closes the window instead.
    for (QPushButton* button : {yes_, no_, readMe_}) button->setEnabled(false);
  });
  setTabOrder(yes_, no_);
  setTabOrder(no_, readMe_);
  setTabOrder(readMe_, fragmentValue_);
  Retranslate();
}

CKeyRepairDlg::~CKeyRepairDlg() = default;

void CKeyRepairDlg::Retranslate() {
  setWindowTitle(Text(TextId::TitleKeyRepair));
  text_->setText(Text(TextId::KeyRepairQuestion));
  fragmentLabel_->setText(WithMnemonic(Text(TextId::KeyRepairLabelFragment), QLatin1Char('F')));
  // The file's presence is checked again on each Retranslate, so a language change also updates
  // whether the file is there.
  if (fragment_.empty()) {
    fragmentValue_->setText(Text(TextId::KeyBackupNotSet));
  } else {
    const std::string name = fragment_.string();
    fragmentValue_->setText(FromUtf8(
        TrFormat(PathExists(fragment_) ? TextId::KeyBackupFilePresent : TextId::KeyBackupFileAbsent,
                 name.c_str())));
  }
  fragmentValue_->setAccessibleName(Text(TextId::KeyRepairLabelFragment));
  yes_->setText(WithMnemonic(Text(TextId::ButtonYes), QLatin1Char('Y')));
  no_->setText(WithMnemonic(Text(TextId::ButtonNo), QLatin1Char('N')));
  readMe_->setText(WithMnemonic(Text(TextId::ButtonMailProgramDoesNotStart), QLatin1Char('M')));
}

void CKeyRepairDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CKeyRepairDlg::reject() {
  // While the mail is handed over, Escape, closing the window and No are all ignored.
  if (jobs_->Busy()) return;
  QDialog::reject();
}

void CKeyRepairDlg::SendRequest() {
  // The work gets its own copy of the folder and no pointer to the dialog.
  const fs::path appFolder = appFolder_;
  jobs_->Start(
      [appFolder](IUserInterface& ui) {
        usecases::CKeyBackupRun run(ui, appFolder);
        // If the settings do not load as Ready, no fragment is sent.
        if (run.Load() != usecases::CKeyBackupRun::Status::Ready) return;
        run.SendRepairFragment();
      },
      // The window has done its work, whatever the mail program made of it.
      [this] { accept(); });
}

void CKeyRepairDlg::ShowReadMe() {
  // The notice comes before the callback. With no callback given, the notice is all the user sees.
  jobs_->Ui().Inform(Tr(TextId::ShowReadMe));
  if (showReadMe_) showReadMe_();
}

}  // namespace sorvane::gui
