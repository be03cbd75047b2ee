/*
 * A wizard page that collects an owner name and a mail address for the key the wizard is creating.
 * The constructor builds the widgets once with empty texts, and initializePage fills every text
 * through Retranslate each time the page is shown. Owner and Mail return the two fields' current
 * contents as standard strings for the wizard to read.
 */
#include "gui/dialogs/KeygenWizard3.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

CKeygenWizard3::CKeygenWizard3(CKeygenWizard* wizard) : QWizardPage(wizard), wizard_(wizard) {
  setObjectName(QStringLiteral("keygenOwnerPage"));
  auto* layout = new QVBoxLayout(this);
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("ownerPrompt"));
  prompt_->setWordWrap(true);
  layout->addWidget(prompt_);
  auto* form = new QFormLayout();
  ownerLabel_ = new QLabel(this);
  ownerLabel_->setObjectName(QStringLiteral("ownerLabel"));
  owner_ = new QLineEdit(this);
  owner_->setObjectName(QStringLiteral("ownerName"));
  // The buddy lets the mnemonic that Retranslate puts on this label move focus into the name
  // field.
  ownerLabel_->setBuddy(owner_);
  mailLabel_ = new QLabel(this);
  mailLabel_->setObjectName(QStringLiteral("mailLabel"));
  mail_ = new QLineEdit(this);
  mail_->setObjectName(QStringLiteral("ownerMail"));
  mailLabel_->setBuddy(mail_);
  form->addRow(ownerLabel_, owner_);
  form->addRow(mailLabel_, mail_);
  layout->addLayout(form);
  layout->addStretch(1);
  setTabOrder(owner_, mail_);
}

// Returns the text as typed, untrimmed; an empty field gives an empty string.
std::string CKeygenWizard3::Owner() const { return owner_->text().toStdString(); }

std::string CKeygenWizard3::Mail() const { return mail_->text().toStdString(); }

void CKeygenWizard3::initializePage() {
  // Runs on every entry to the page, so the prompt shows the key name the wizard holds at that
  // moment, even after going back and changing it.
  Retranslate();
  owner_->setFocus();
}

void CKeygenWizard3::Retranslate() {
  setTitle(Text(TextId::KeySetWizardOwnerHeading));
  setSubTitle(Text(TextId::KeySetWizardOwnerSubtitle));
  // The key name is formatted into the prompt, so the wizard must already hold it when the page is
  // entered.
  prompt_->setText(FromUtf8(TrFormat(TextId::KeygenOwnerPrompt, wizard_->KeyName().c_str())));
  ownerLabel_->setText(WithMnemonic(Text(TextId::KeygenOwnerLabel), QLatin1Char('O')));
  owner_->setAccessibleName(Text(TextId::KeygenOwnerLabel));
  mailLabel_->setText(WithMnemonic(Text(TextId::KeygenMailLabel), QLatin1Char('E')));
  mail_->setAccessibleName(Text(TextId::KeygenMailLabel));
}

}  // namespace sorvane::gui
