/*
 * Builds the key-file-name window: a label, one name field that the label's mnemonic focuses, and
 * OK and Cancel buttons. Name hands back the field's text exactly as typed, and Retranslate
 * re-texts everything on a language change, buttons included.
 */
#include "gui/dialogs/PubFileName.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"

namespace sorvane::gui {

CPubFileName::CPubFileName(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("pubFileNameWindow"));
  auto* layout = new QVBoxLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("nameMessage"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("keyFileName"));
  message_->setBuddy(name_);
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(message_);
  layout->addWidget(name_);
  layout->addWidget(buttons_);
  // Focus starts in the name field so the user can type at once.
  name_->setFocus();
  Retranslate();
}

void CPubFileName::Retranslate() {
  setWindowTitle(Text(TextId::QrKeyFileNameTitle));
  message_->setText(WithMnemonic(Text(TextId::QrKeyFileNameLabel), QLatin1Char('M')));
  name_->setAccessibleName(Text(TextId::QrKeyFileNameField));
  buttons_->Retranslate();
}

// toStdString yields UTF-8 with no trimming, so any spaces typed stay in the name.
std::string CPubFileName::Name() const { return name_->text().toStdString(); }

void CPubFileName::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
