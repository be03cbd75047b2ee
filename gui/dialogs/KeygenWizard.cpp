#include "gui/dialogs/KeygenWizard.h"

#include <QAbstractButton>
#include <QEvent>

#include "gui/common/UiText.h"
#include "gui/dialogs/KeygenWizard1.h"
#include "gui/dialogs/KeygenWizard2.h"
#include "gui/dialogs/KeygenWizard3.h"
#include "gui/dialogs/KeygenWizard4.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CKeygenWizard::CKeygenWizard(fs::path appFolder, fs::path rootFolder, Pages pages, QWidget* parent)
    : QWizard(parent), appFolder_(std::move(appFolder)), rootFolder_(std::move(rootFolder)) {
  setObjectName(QStringLiteral("keygenWizard"));
  // The classic look: the same on every desktop, every page with a heading and a subtitle (so
  // that the heading always shows the current page's texts).
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage, true);
  if (pages == Pages::All) {
    welcome_ = new CKeygenWizard1(this);
    setPage(kWelcomePage, welcome_);
    name_ = new CKeygenWizard2(this);
    setPage(kNamePage, name_);
  }
  owner_ = new CKeygenWizard3(this);
  setPage(kOwnerPage, owner_);
  if (pages == Pages::All) {
    summary_ = new CKeygenWizard4(this);
    setPage(kSummaryPage, summary_);
  }
  setStartId(pages == Pages::All ? kWelcomePage : kOwnerPage);
  const struct {
    WizardButton which;
    const char* name;
  } buttons[] = {{BackButton, "backButton"},
                 {NextButton, "nextButton"},
                 {CommitButton, "commitButton"},
                 {FinishButton, "finishButton"},
                 {CancelButton, "cancelButton"}};
  for (const auto& b : buttons) button(b.which)->setObjectName(QString::fromLatin1(b.name));
  // Only the four buttons of the pages: no help button, no commit button.
  setButtonLayout({Stretch, BackButton, NextButton, FinishButton, CancelButton});
  Retranslate();
}

CKeygenWizard::~CKeygenWizard() = default;

void CKeygenWizard::SetServerKeygen(ServerKeygen run) {
  serverKeygen_ = std::move(run);
  if (welcome_ != nullptr) welcome_->ShowServerOption(HasServerKeygen());
}

bool CKeygenWizard::RunServerKeygen() {
  if (!serverKeygen_ || !serverKeygen_(this)) return false;
  serverKeysMade_ = true;
  // Past QWizard's own ending, which would check the current page again (and so run this
  // again): there is nothing more to check.
  QDialog::done(QDialog::Accepted);
  return true;
}

void CKeygenWizard::SetKeyName(const std::string& name) {
  fixedKeyName_ = name;
  Retranslate();
}

std::string CKeygenWizard::KeyName() const {
  return name_ != nullptr ? name_->KeyName() : fixedKeyName_;
}

std::string CKeygenWizard::Owner() const { return owner_->Owner(); }

std::string CKeygenWizard::Mail() const { return owner_->Mail(); }

void CKeygenWizard::Retranslate() {
  setWindowTitle(Text(TextId::KeygenWizardTitle));
  setButtonText(BackButton, Text(TextId::KeySetWizardBackButton));
  setButtonText(NextButton, Text(TextId::KeySetWizardNextButton));
  setButtonText(FinishButton, Text(TextId::KeygenFinishButton));
  setButtonText(CancelButton, Text(TextId::ButtonCancel));
  setButtonText(CommitButton, Text(TextId::KeySetWizardCommitButton));
  if (welcome_ != nullptr) welcome_->Retranslate();
  if (name_ != nullptr) name_->Retranslate();
  owner_->Retranslate();
  if (summary_ != nullptr) summary_->Retranslate();
}

void CKeygenWizard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QWizard::changeEvent(event);
}

}  // namespace sorvane::gui
