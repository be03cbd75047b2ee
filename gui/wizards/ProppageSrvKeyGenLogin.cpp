/*
 * Login page of the server key wizard: it lays out the mail and password fields and, on Next,
 * hands both to COnlineService::LogInForServerKey. Only a successful login stores the mail and the
 * password in the page. The wizard reads them once it is accepted, and the storage page reads the
 * mail for its folder check. Texts come from the catalogue and are set again on each language
 * change.
 */
#include "gui/wizards/ProppageSrvKeyGenLogin.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/common/SecretText.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "net/ServerKeySetupFlow.h"
#include "usecases/OnlineService.h"

namespace sorvane::gui {

CProppageSrvKeyGenLogin::CProppageSrvKeyGenLogin(usecases::COnlineService& service, QWidget* parent)
    : QWizardPage(parent), service_(service) {
  setObjectName(QStringLiteral("srvKeyGenLogin"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("loginText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);
  auto* grid = new QGridLayout;
  mailLabel_ = new QLabel(this);
  mailLabel_->setObjectName(QStringLiteral("mailLabel"));
  mailEdit_ = new QLineEdit(this);
  mailEdit_->setObjectName(QStringLiteral("loginMail"));
  mailLabel_->setBuddy(mailEdit_);
  passwordLabel_ = new QLabel(this);
  passwordLabel_->setObjectName(QStringLiteral("passwordLabel"));
  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setObjectName(QStringLiteral("loginPassword"));
  passwordEdit_->setEchoMode(QLineEdit::Password);
  // Keeps the password out of input-method prediction and suggestion.
  passwordEdit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                     Qt::ImhSensitiveData);
  passwordLabel_->setBuddy(passwordEdit_);
  grid->addWidget(mailLabel_, 0, 0);
  grid->addWidget(mailEdit_, 0, 1);
  grid->addWidget(passwordLabel_, 1, 0);
  grid->addWidget(passwordEdit_, 1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
  Retranslate();
}

CProppageSrvKeyGenLogin::~CProppageSrvKeyGenLogin() { TakeSecretText(*passwordEdit_); }

std::string CProppageSrvKeyGenLogin::KeyName() const {
  // Uses the accepted mail_, not the field, so the name follows the last successful login and is
  // built from an empty address before one.
  return CServerKeySetupFlow::KeyNameFromMail(mail_);
}

void CProppageSrvKeyGenLogin::Retranslate() {
  setTitle(Text(TextId::ServiceWizardLoginHeading));
  text_->setText(Text(TextId::ServiceWizardLoginText));
  // The mnemonic letters give the labels keyboard shortcuts that move focus to their buddy fields.
  mailLabel_->setText(WithMnemonic(Text(TextId::ServiceWizardMailLabel), QLatin1Char('M')));
  mailEdit_->setAccessibleName(Text(TextId::ServiceWizardMailLabel));
  passwordLabel_->setText(WithMnemonic(Text(TextId::ServiceWizardPasswordLabel), QLatin1Char('P')));
  passwordEdit_->setAccessibleName(Text(TextId::ServiceWizardPasswordLabel));
}

void CProppageSrvKeyGenLogin::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QWizardPage::changeEvent(event);
}

bool CProppageSrvKeyGenLogin::validatePage() {
  const std::string mail = mailEdit_->text().toStdString();
  // The field keeps its text while the page may stay; the copies made here are wiped.
  QByteArray utf8 = passwordEdit_->text().toUtf8();
  // typed holds the UTF-8 password bytes, and utf8 is wiped at once. After that only typed and the
  // short-lived string below hold them.
  SecureBuffer typed(reinterpret_cast<const uint8_t*>(utf8.constData()),
                     static_cast<size_t>(utf8.size()));
  WipeQByteArray(utf8);
  std::string password(reinterpret_cast<const char*>(typed.data()), typed.size());
  // This call reaches the service. On false the page keeps focus on the password field so the user
  // can try again.
  const bool loggedIn = service_.LogInForServerKey(mail, password);
  SecureWipe(password.data(), password.size());
  if (!loggedIn) {
    passwordEdit_->setFocus();
    return false;
  }
  // Stored only on success; a failed attempt leaves an earlier accepted login, if any, as it was.
  mail_ = mail;
  // Moved rather than copied, so the accepted password lives in one secure buffer.
  password_ = std::move(typed);
  return true;
}

}  // namespace sorvane::gui
