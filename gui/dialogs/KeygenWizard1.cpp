/*
 * The welcome page. Its server checkbox stays hidden until the wizard calls ShowServerOption. Its
 * validatePage decides whether Next moves on or hands over to the wizard's server key generation.
 */
#include "gui/dialogs/KeygenWizard1.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

CKeygenWizard1::CKeygenWizard1(CKeygenWizard* wizard) : QWizardPage(wizard), wizard_(wizard) {
  setObjectName(QStringLiteral("keygenWelcomePage"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("welcomeText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);
  layout->addStretch(1);
  server_ = new QCheckBox(this);
  server_->setObjectName(QStringLiteral("serverKeygen"));
  server_->setVisible(false);
  layout->addWidget(server_);
}

void CKeygenWizard1::ShowServerOption(bool show) {
  server_->setVisible(show);
  // Hiding the option also clears the tick, so a hidden box can never redirect Next.
  if (!show) server_->setChecked(false);
}

bool CKeygenWizard1::validatePage() {
  // A tick with no way to run the service is treated as no tick, and the wizard moves on.
  if (!server_->isChecked() || !wizard_->HasServerKeygen()) return true;
  // The service's own wizard makes the keys; this one ends when it did, else stays here.
  wizard_->RunServerKeygen();
  // The page refuses in both cases. On success RunServerKeygen has already closed the wizard
  // through QDialog::done; on failure the page stays.
  return false;
}

void CKeygenWizard1::Retranslate() {
  setTitle(Text(TextId::KeySetWizardWelcomeHeading));
  setSubTitle(Text(TextId::KeySetWizardWelcomeSubtitle));
  text_->setText(Text(TextId::KeySetWizardWelcomeText));
  server_->setText(WithMnemonic(Text(TextId::KeySetWizardServerOption), QLatin1Char('S')));
}

}  // namespace sorvane::gui
