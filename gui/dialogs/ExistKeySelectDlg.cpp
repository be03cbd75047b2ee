/*
 * Shows the given key-set names in a list, in their given order, so a row index is also an index
 * into keyNames. Chosen reads the selected row. OK and item activation both go through accept,
 * which warns and keeps the dialog open when nothing is selected.
 */
#include "gui/dialogs/ExistKeySelectDlg.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "gui/common/UiText.h"
#include "gui/dialogs/OkCancelButtons.h"
#include "gui/jobs/QtUserInterface.h"

namespace sorvane::gui {

CExistKeySelectDlg::CExistKeySelectDlg(const std::vector<std::string>& keyNames, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("existKeySelectDlg"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("existKeyText"));
  text_->setWordWrap(true);
  layout->addWidget(text_);
  keys_ = new QListWidget(this);
  keys_->setObjectName(QStringLiteral("existKeyList"));
  for (const std::string& name : keyNames) keys_->addItem(FromUtf8(name));
  // A double click chooses the key as OK does.
  connect(keys_, &QListWidget::itemActivated, this, &CExistKeySelectDlg::accept);
  layout->addWidget(keys_, 1);
  buttons_ = new COkCancelButtons(this);
  layout->addWidget(buttons_);
  keys_->setFocus();
  Retranslate();
}

int CExistKeySelectDlg::Chosen() const {
  const QList<QListWidgetItem*> selected = keys_->selectedItems();
  // Returns -1 when nothing is selected; otherwise it returns the row of the first selected item.
  return selected.isEmpty() ? -1 : keys_->row(selected.front());
}

void CExistKeySelectDlg::accept() {
  if (Chosen() < 0) {
    // A temporary CQtUserInterface, with this dialog as its window, shows the warning. Focus then
    // goes back to the list so the user can pick a key.
    CQtUserInterface ui;
    ui.SetWindow(this);
    ui.Warn(Tr(TextId::ExistKeyNotSelected));
    keys_->setFocus();
    return;
  }
  QDialog::accept();
}

void CExistKeySelectDlg::Retranslate() {
  setWindowTitle(Text(TextId::ExistKeySelectTitle));
  text_->setText(Text(TextId::ExistKeySelectText));
  keys_->setAccessibleName(Text(TextId::ExistKeyListName));
  buttons_->Retranslate();
}

void CExistKeySelectDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
