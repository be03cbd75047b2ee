/*
 * A question dialog with three push buttons: two end it through done() with kHasAccount or
 * kNoAccount, and the third tries to open the stored information page and leaves the dialog open.
 * Texts come from the catalogue in Retranslate, which the constructor runs once and changeEvent
 * runs again on each language change.
 */
#include "gui/dialogs/OwnAccountDiag.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/jobs/QtUserInterface.h"
#include "usecases/OnlineService.h"

namespace sorvane::gui {

COwnAccountDiag::COwnAccountDiag(std::string infoPageUrl, QWidget* parent)
    : QDialog(parent), infoPageUrl_(std::move(infoPageUrl)) {
  setObjectName(QStringLiteral("ownAccount"));
  auto* layout = new QVBoxLayout(this);
  question_ = new QLabel(this);
  question_->setObjectName(QStringLiteral("accountQuestion"));
  explanation_ = new QLabel(this);
  explanation_->setObjectName(QStringLiteral("accountExplanation"));
  explanation_->setWordWrap(true);
  layout->addWidget(question_);
  layout->addWidget(explanation_);
  have_ = new QPushButton(this);
  have_->setObjectName(QStringLiteral("haveAccount"));
  // Enter presses this button unless another default takes over.
  have_->setDefault(true);
  haveNot_ = new QPushButton(this);
  haveNot_->setObjectName(QStringLiteral("haveNoAccount"));
  info_ = new QPushButton(this);
  info_->setObjectName(QStringLiteral("showInfoPage"));
  // Without auto-default this button never becomes the default when focused, so Enter still
  // presses the have-account button.
  info_->setAutoDefault(false);
  layout->addWidget(have_);
  layout->addWidget(haveNot_);
  layout->addWidget(info_);
  // done() sets the result exec() returns, so the caller sees 1 or 0.
  connect(have_, &QPushButton::clicked, this, [this] { done(kHasAccount); });
  connect(haveNot_, &QPushButton::clicked, this, [this] { done(kNoAccount); });
  connect(info_, &QPushButton::clicked, this, &COwnAccountDiag::ShowInfoPage);
  Retranslate();
}

void COwnAccountDiag::Retranslate() {
  setWindowTitle(Text(TextId::ServiceOwnAccountTitle));
  question_->setText(Text(TextId::ServiceOwnAccountQuestion));
  explanation_->setText(Text(TextId::ServiceOwnAccountExplanation));
  have_->setText(WithMnemonic(Text(TextId::ServiceHaveAccount), QLatin1Char('Y')));
  haveNot_->setText(WithMnemonic(Text(TextId::ServiceHaveNoAccount), QLatin1Char('N')));
  info_->setText(WithMnemonic(Text(TextId::ServiceShowInfoPage), QLatin1Char('I')));
}

void COwnAccountDiag::changeEvent(QEvent* event) {
  // Every text is set again when the language changes, before the base class handles the event.
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

void COwnAccountDiag::ShowInfoPage() {
  // On success nothing more happens; on failure an error is shown over this dialog, and the
  // question stays open in both cases.
  if (usecases::COnlineService::OpenPage(infoPageUrl_)) return;
  CQtUserInterface ui;
  ui.SetWindow(this);
  ui.Error(Tr(TextId::ServiceBrowserFailed));
}

}  // namespace sorvane::gui
