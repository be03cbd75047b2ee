/*
 * Server key wizard: welcome, login and folder pages at fixed ids, visited in that order. Its
 * accessors read the login and folder pages' results after the wizard has been accepted. The
 * window title is chosen by the current page id. It is set again, together with the button texts,
 * whenever the page or the language changes.
 */
#include "gui/wizards/WizardKeygenOnSrv.h"

#include <QAbstractButton>
#include <QEvent>

#include "gui/common/UiText.h"
#include "gui/wizards/ProppageSrvKeyGenLogin.h"
#include "gui/wizards/ProppageSrvKeyGenStoredir.h"
#include "gui/wizards/ProppageSrvKeyGenWelcome.h"

namespace sorvane::gui {

CWizardKeygenOnSrv::CWizardKeygenOnSrv(usecases::COnlineService& service, IUserInterface& ui,
                                       QWidget* parent)
    : QWizard(parent) {
  setObjectName(QStringLiteral("wizardKeygenOnSrv"));
  setWizardStyle(QWizard::ClassicStyle);
  // The welcome page has no Back button, as there is nothing before it.
  setOption(QWizard::NoBackButtonOnStartPage, true);
  welcome_ = new CProppageSrvKeyGenWelcome(this);
  login_ = new CProppageSrvKeyGenLogin(service, this);
  // The storage page is given the login page so its folder check uses the accepted mail, so login_
  // must be created first.
  store_ = new CProppageSrvKeyGenStoredir(service, ui, *login_, this);
  setPage(kWelcomePage, welcome_);
  setPage(kLoginPage, login_);
  setPage(kStorePage, store_);
  // Buttons of our own texts (Qt would set its own translation again on a language change),
  // with object names for the keyboard and the tests.
  button(QWizard::BackButton)->setObjectName(QStringLiteral("wizardBack"));
  button(QWizard::NextButton)->setObjectName(QStringLiteral("wizardNext"));
  button(QWizard::FinishButton)->setObjectName(QStringLiteral("wizardFinish"));
  button(QWizard::CancelButton)->setObjectName(QStringLiteral("wizardCancel"));
  // Retranslating on every page change is what makes the title follow the page.
  connect(this, &QWizard::currentIdChanged, this, &CWizardKeygenOnSrv::Retranslate);
  Retranslate();
}

const std::string& CWizardKeygenOnSrv::Mail() const { return login_->Mail(); }
const SecureBuffer& CWizardKeygenOnSrv::Password() const { return login_->Password(); }
std::string CWizardKeygenOnSrv::KeyName() const { return login_->KeyName(); }
std::filesystem::path CWizardKeygenOnSrv::Folder() const { return store_->Folder(); }

void CWizardKeygenOnSrv::Retranslate() {
  switch (currentId()) {
    case kLoginPage:
      setWindowTitle(Text(TextId::ServiceWizardLoginTitle));
      break;
    case kStorePage:
      setWindowTitle(Text(TextId::ServiceWizardStoreTitle));
      break;
    // Also covers currentId() of -1 before the wizard has started, so the first title is the
    // welcome one.
    default:
      setWindowTitle(Text(TextId::ServiceWizardWelcomeTitle));
      break;
  }
  setButtonText(QWizard::BackButton, Text(TextId::ServiceWizardBackButton));
  setButtonText(QWizard::NextButton, Text(TextId::ServiceWizardNextButton));
  // The Finish button uses the key generation wizard's finish text, not a service wizard text.
  setButtonText(QWizard::FinishButton, Text(TextId::KeygenFinishButton));
  setButtonText(QWizard::CancelButton, Text(TextId::ButtonCancel));
}

void CWizardKeygenOnSrv::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QWizard::changeEvent(event);
}

}  // namespace sorvane::gui
