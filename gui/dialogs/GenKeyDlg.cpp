/*
 * Runs the creation of a single key set behind the Create button. Generate asks for a name in a
 * loop, through CPubFileName and the name check of CKeySetCreator, then hands the creation to the
 * CJobRunner and disables Create until the finish step runs. The finish step, back in the dialog,
 * stores the three file paths through ShowSummary, emits KeySetCreated and may pass the public key
 * to mail delivery. GenerateDone is emitted on every way out of Generate. Retranslate rebuilds the
 * summary from the stored paths, so it follows a language switch.
 */
#include "gui/dialogs/GenKeyDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/keystore/KeySetCreator.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/PubFileName.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QtUserInterface.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/MailDelivery.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CGenKeyDlg::CGenKeyDlg(fs::path appFolder, CJobRunner& jobs, QWidget* parent)
    : QDialog(parent), appFolder_(std::move(appFolder)), jobs_(jobs) {
  setObjectName(QStringLiteral("genKeyDlg"));
  auto* layout = new QVBoxLayout(this);
  intro_ = new QLabel(this);
  intro_->setObjectName(QStringLiteral("genKeyIntro"));
  intro_->setWordWrap(true);
  layout->addWidget(intro_);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("genKeySummary"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  summary_->setMinimumWidth(420);
  layout->addWidget(summary_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  create_ = new QPushButton(this);
  create_->setObjectName(QStringLiteral("createButton"));
  create_->setDefault(true);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("closeButton"));
  buttons->addWidget(create_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  connect(create_, &QPushButton::clicked, this, &CGenKeyDlg::Generate);
  connect(close_, &QPushButton::clicked, this, &CGenKeyDlg::reject);
  Retranslate();
}

void CGenKeyDlg::Generate() {
  // The name is asked again after an empty or too long one; any other refusal ends the run.
  std::string name;
  for (;;) {
    CPubFileName question(this);
    if (question.exec() != QDialog::Accepted) {
      Q_EMIT GenerateDone();
      return;
    }
    name = question.Name();
    CQtUserInterface ui;
    ui.SetWindow(this);
    const CKeySetCreator::NameCheck check =
        CKeySetCreator::CheckSingleDialogName(ui, name, appFolder_);
    if (check == CKeySetCreator::kNameAccepted) break;
    if (check != CKeySetCreator::kNameEmpty && check != CKeySetCreator::kNameTooLong) {
      Q_EMIT GenerateDone();
      return;
    }
  }
  CKeySetCreator::Request request;
  request.name = name;
  request.rootFolder = appFolder_;
  // The job gets copies of the folder and the request, and shares result with the finish step
  // through the shared_ptr, which keeps it alive after Generate returns.
  const fs::path appFolder = appFolder_;
  auto result = std::make_shared<CKeySetCreator::Result>();
  create_->setEnabled(false);
  const bool started = jobs_.Start(
      [appFolder, request, result](IUserInterface& ui) {
        usecases::CKeyStoreSession session(ui, appFolder);
        // When the key store does not open, the job ends and leaves result as it was constructed;
        // the finish step acts only on kCreated.
        if (session.Load() != usecases::SessionStatus::Open) return;
        ui.Progress(0, 1, Tr(TextId::KeySetWizardGenerating));
        *result = CKeySetCreator(session.Keys(), session.Store(), ui).Create(request);
        ui.Progress(1, 1, std::string());
      },
      [this, result] {
        create_->setEnabled(true);
        if (result->status == CKeySetCreator::kCreated) {
          ShowSummary(result->publicKey, result->privateKey, result->selfAuthKey);
          Q_EMIT KeySetCreated();
          // The question and the mail hand-off use the job runner's interface, after the summary
          // is already on screen.
          if (jobs_.Ui().AskYesNo(Tr(TextId::GenKeySendNow))) {
            usecases::CMailDelivery(jobs_.Ui()).OwnPublicKeyAgreed(result->publicKey, {});
          }
        }
        Q_EMIT GenerateDone();
      });
  // Start refused the job, so Create is enabled again here and GenerateDone is still emitted.
  if (!started) {
    create_->setEnabled(true);
    Q_EMIT GenerateDone();
  }
}

void CGenKeyDlg::ShowSummary(const fs::path& publicKey, const fs::path& privateKey,
                             const fs::path& selfAuthKey) {
  publicKey_ = publicKey;
  privateKey_ = privateKey;
  selfAuthKey_ = selfAuthKey;
  Retranslate();
}

void CGenKeyDlg::Retranslate() {
  setWindowTitle(Text(TextId::GenKeyDlgTitle));
  intro_->setText(Text(TextId::GenKeyDlgIntro));
  summary_->setAccessibleName(Text(TextId::GenKeyDlgSummaryName));
  // Until a key set has been made the summary label stays empty; afterwards it lists only the file
  // names, not the full paths, one role per line.
  if (!publicKey_.empty()) {
    const std::string text =
        std::string(Tr(TextId::GenKeySummaryHead)) +
        TrFormat(TextId::GenKeySummaryPublic, publicKey_.filename().string().c_str()) + "\n" +
        TrFormat(TextId::GenKeySummaryPrivate, privateKey_.filename().string().c_str()) + "\n" +
        TrFormat(TextId::GenKeySummaryAuth, selfAuthKey_.filename().string().c_str());
    summary_->setText(FromUtf8(text));
  }
  create_->setText(WithMnemonic(Text(TextId::GenKeyDlgCreateButton), QLatin1Char('R')));
  close_->setText(WithMnemonic(Text(TextId::ButtonClose), QLatin1Char('C')));
}

void CGenKeyDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
