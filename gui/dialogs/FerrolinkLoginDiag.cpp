/*
 * Builds the login prompt and serves it as the password source of IPasswordPrompt. AskPassword
 * sets the caption, empties the field and runs the dialog modally. It then moves whatever was
 * typed into a SecureBuffer through TakeSecretText, so the field is empty again whether the user
 * logged in or cancelled. Retranslate fills every text from the catalogue and runs again on each
 * language change, and the destructor empties the field one last time.
 */
#include "gui/dialogs/FerrolinkLoginDiag.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/SecretText.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

CFerrolinkLoginDiag::CFerrolinkLoginDiag(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ferrolinkLogin"));
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("loginPrompt"));
  prompt_->setWordWrap(true);
  layout->addWidget(prompt_);
  auto* row = new QHBoxLayout;
  passwordLabel_ = new QLabel(this);
  passwordLabel_->setObjectName(QStringLiteral("passwordLabel"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("password"));
  password_->setEchoMode(QLineEdit::Password);
  // Besides masking the echo, these hints keep input methods from predicting or remembering the
  // typed text.
  password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                 Qt::ImhSensitiveData);
  passwordLabel_->setBuddy(password_);
  row->addWidget(passwordLabel_);
  row->addWidget(password_, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(this);
  login_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  login_->setObjectName(QStringLiteral("loginButton"));
  login_->setDefault(true);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  Retranslate();
}

// The returned buffer is dropped at once; the call only serves to leave the field empty when the
// window goes away.
CFerrolinkLoginDiag::~CFerrolinkLoginDiag() { TakePassword(); }

void CFerrolinkLoginDiag::Retranslate() {
  prompt_->setText(Text(TextId::ServiceLoginPrompt));
  passwordLabel_->setText(WithMnemonic(Text(TextId::ServicePasswordLabel), QLatin1Char('P')));
  password_->setAccessibleName(Text(TextId::ServicePasswordLabel));
  login_->setText(WithMnemonic(Text(TextId::ServiceLoginButton), QLatin1Char('L')));
  cancel_->setText(Text(TextId::ButtonCancel));
}

void CFerrolinkLoginDiag::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

SecureBuffer CFerrolinkLoginDiag::TakePassword() { return TakeSecretText(*password_); }

std::optional<SecureBuffer> CFerrolinkLoginDiag::AskPassword(const std::string& caption,
                                                             const std::string&) {
  // The prompt text is the catalogue's own (set in Retranslate), so that it follows a language
  // switch while the prompt is open.
  setWindowTitle(FromUtf8(caption));
  // Empties anything an earlier ask left in the field before the new prompt opens.
  TakePassword();
  password_->setFocus();
  const bool accepted = exec() == QDialog::Accepted;
  // Taken before the accepted check so that a cancelled password is cleared from the field too.
  SecureBuffer typed = TakePassword();
  if (!accepted) return std::nullopt;
  return typed;
}

}  // namespace sorvane::gui
