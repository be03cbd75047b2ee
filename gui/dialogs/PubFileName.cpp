#include "gui/dialogs/PubFileName.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/jobs/QtUserInterface.h"

namespace sorvane::gui {

CPubFileName::CPubFileName(std::filesystem::path appFolder, QWidget* parent)
    : QDialog(parent), appFolder_(std::move(appFolder)) {
  setObjectName(QStringLiteral("pubFileName"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("keyNameLabel"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("keyName"));
  name_->setMinimumWidth(240);
  label_->setBuddy(name_);
  row->addWidget(label_);
  row->addWidget(name_, 1);
  layout->addLayout(row);
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);
  name_->setFocus();
  Retranslate();
}

std::string CPubFileName::Name() const { return name_->text().toStdString(); }

void CPubFileName::accept() {
  CQtUserInterface ui;
  ui.SetWindow(this);
  check_ = CKeySetCreator::CheckSingleDialogName(ui, Name(), appFolder_);
  if (check_ == CKeySetCreator::kNameEmpty || check_ == CKeySetCreator::kNameTooLong) {
    name_->setFocus();
    name_->selectAll();
    return;
  }
  QDialog::accept();
}

void CPubFileName::Retranslate() {
  setWindowTitle(Text(TextId::PubFileNameTitle));
  label_->setText(WithMnemonic(Text(TextId::PubFileNameLabel), QLatin1Char('K')));
  name_->setAccessibleName(Text(TextId::PubFileNameLabel));
  buttons_->Retranslate();
}

void CPubFileName::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
