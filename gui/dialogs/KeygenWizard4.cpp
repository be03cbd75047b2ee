/*
 * A wizard page that shows, as mouse-selectable text, the file names the key set will get and the
 * folder they go in. The names and the folder are read from the wizard each time the page is
 * entered, so they follow any change made on earlier pages.
 */
#include "gui/dialogs/KeygenWizard4.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyFileNames.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/KeygenWizard.h"

namespace sorvane::gui {

CKeygenWizard4::CKeygenWizard4(CKeygenWizard* wizard) : QWizardPage(wizard), wizard_(wizard) {
  setObjectName(QStringLiteral("keygenSummaryPage"));
  auto* layout = new QVBoxLayout(this);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("keySetSummary"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);
  layout->addStretch(1);
}

void CKeygenWizard4::initializePage() { Retranslate(); }

void CKeygenWizard4::Retranslate() {
  setTitle(Text(TextId::KeySetWizardSummaryHeading));
  setSubTitle(Text(TextId::KeySetWizardSummarySubtitle));
  const std::string name = wizard_->KeyName();
  // The public and private file names are the key name with a fixed ending appended; the auth file
  // name comes from SelfAuthKeyFileName.
  const std::string publicKey = name + keyfile::kPublicKeyExtension;
  const std::string privateKey = name + keyfile::kPrivateKeyNameSuffix;
  const std::string authKey = SelfAuthKeyFileName(name);
  // The head text comes first, then three lines joined by newlines; no separator is added between
  // the auth line and the folder text.
  const std::string text =
      std::string(Tr(TextId::KeySetWizardSummaryHead)) +
      TrFormat(TextId::GenKeySummaryPublic, publicKey.c_str()) + "\n" +
      TrFormat(TextId::GenKeySummaryPrivate, privateKey.c_str()) + "\n" +
      TrFormat(TextId::GenKeySummaryAuth, authKey.c_str()) +
      TrFormat(TextId::KeySetWizardSummaryFolder, wizard_->RootFolder().string().c_str());
  summary_->setText(FromUtf8(text));
}

}  // namespace sorvane::gui
