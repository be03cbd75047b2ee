/*
 * Builds a small dialog with a bold product name, a selectable version line and a right-aligned
 * close button, and refills its texts from the catalogue whenever the language changes.
 */
#include "gui/dialogs/AboutDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutDlg"));
  auto* layout = new QVBoxLayout(this);
  product_ = new QLabel(this);
  product_->setObjectName(QStringLiteral("productName"));
  QFont font = product_->font();
  font.setBold(true);
  // The product name is drawn at one and a half times the label's default point size.
  font.setPointSizeF(font.pointSizeF() * 1.5);
  product_->setFont(font);
  version_ = new QLabel(this);
  version_->setObjectName(QStringLiteral("version"));
  // Selectable, so the version line can be copied.
  version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("closeButton"));
  close_->setDefault(true);
  layout->addWidget(product_);
  layout->addWidget(version_);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(close_);
  layout->addLayout(buttonRow);
  // Closing through the button accepts the dialog.
  connect(close_, &QPushButton::clicked, this, &CAboutDlg::accept);
  // Called here so that the texts exist before the first show; changeEvent calls it again after
  // every language change.
  Retranslate();
}

void CAboutDlg::Retranslate() {
  setWindowTitle(Text(TextId::TitleAbout));
  product_->setText(Text(TextId::ProductName));
  // The version macro is inserted into the catalogue's version text.
  version_->setText(FromUtf8(TrFormat(TextId::AboutVersion, SORVANE_VERSION)));
  close_->setText(WithMnemonic(Text(TextId::ButtonClose), QLatin1Char('C')));
}

void CAboutDlg::changeEvent(QEvent* event) {
  // The texts are redone before the base class sees the event.
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
