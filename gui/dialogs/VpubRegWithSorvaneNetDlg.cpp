/*
 * Asks for the owner's name and mail address, filled in from the key, before opening the service's
 * registration page for that key. accept hands the edited name and address to COnlineService,
 * together with the key's modulus text and creation time kept from construction. The window closes
 * only when opening the page succeeds.
 */
#include "gui/dialogs/VpubRegWithSorvaneNetDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "usecases/OnlineService.h"

namespace sorvane::gui {

CVpubRegWithSorvaneNetDlg::CVpubRegWithSorvaneNetDlg(
    IUserInterface& ui, const ServiceSettings& settings, const std::string& ownerName,
    const std::string& ownerMail, std::string modulusText, long keyCreationTime, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      settings_(settings),
      modulusText_(std::move(modulusText)),
      keyCreationTime_(keyCreationTime) {
  setObjectName(QStringLiteral("vpubRegWithService"));
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("regPrompt"));
  layout->addWidget(prompt_);
  auto* grid = new QGridLayout;
  nameLabel_ = new QLabel(this);
  nameLabel_->setObjectName(QStringLiteral("ownerNameLabel"));
  // Filled in but editable; accept reads the field, not ownerName.
  name_ = new QLineEdit(FromUtf8(ownerName), this);
  name_->setObjectName(QStringLiteral("ownerName"));
  nameLabel_->setBuddy(name_);
  mailLabel_ = new QLabel(this);
  mailLabel_->setObjectName(QStringLiteral("ownerMailLabel"));
  mail_ = new QLineEdit(FromUtf8(ownerMail), this);
  mail_->setObjectName(QStringLiteral("ownerMail"));
  mailLabel_->setBuddy(mail_);
  grid->addWidget(nameLabel_, 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(mailLabel_, 1, 0);
  grid->addWidget(mail_, 1, 1);
  layout->addLayout(grid);
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);
  Retranslate();
}

void CVpubRegWithSorvaneNetDlg::Retranslate() {
  setWindowTitle(Text(TextId::ServiceRegWindowTitle));
  prompt_->setText(Text(TextId::ServiceRegWindowPrompt));
  nameLabel_->setText(WithMnemonic(Text(TextId::ServiceRegNameLabel), QLatin1Char('N')));
  name_->setAccessibleName(Text(TextId::ServiceRegNameLabel));
  mailLabel_->setText(WithMnemonic(Text(TextId::ServiceRegMailLabel), QLatin1Char('E')));
  mail_->setAccessibleName(Text(TextId::ServiceRegMailLabel));
  buttons_->Retranslate();
}

void CVpubRegWithSorvaneNetDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void CVpubRegWithSorvaneNetDlg::accept() {
  // A new service object is made for each try, from the ui and settings given at construction.
  usecases::COnlineService service(ui_, settings_);
  if (!service.OpenRegistrationPage(name_->text().toStdString(), mail_->text().toStdString(),
                                    modulusText_, keyCreationTime_)) {
    (name_->text().isEmpty() ? name_ : mail_)->setFocus();
    return;
  }
  // The window is accepted only after the registration page has opened.
  QDialog::accept();
}

}  // namespace sorvane::gui
