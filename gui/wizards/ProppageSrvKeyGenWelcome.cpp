/*
 * Welcome page of the server key wizard: one word-wrapped label, whose text and the page title
 * come from the catalogue and are set again on each language change.
 */
#include "gui/wizards/ProppageSrvKeyGenWelcome.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/common/UiText.h"

namespace sorvane::gui {

CProppageSrvKeyGenWelcome::CProppageSrvKeyGenWelcome(QWidget* parent) : QWizardPage(parent) {
  setObjectName(QStringLiteral("srvKeyGenWelcome"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("welcomeText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);
  layout->addStretch(1);
  Retranslate();
}

void CProppageSrvKeyGenWelcome::Retranslate() {
  setTitle(Text(TextId::ServiceWizardWelcomeHeading));
  text_->setText(Text(TextId::ServiceWizardWelcomeText));
}

void CProppageSrvKeyGenWelcome::changeEvent(QEvent* event) {
  // Only language changes retranslate; every event still reaches QWizardPage.
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QWizardPage::changeEvent(event);
}

}  // namespace sorvane::gui
