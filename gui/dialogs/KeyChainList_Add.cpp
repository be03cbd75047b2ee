/*
 * Edits one recipient entry for CRecipientListEditor. The request gives the starting name, mail
 * address, folder and key file, and changeMode picks the add or change wording and locks the
 * folder. Asker wraps the dialog into the editor's EntryDialog callback, which returns Form() when
 * the dialog is accepted and nullopt when it is cancelled. Form hands back the three editable
 * fields, while the key file is only shown.
 */
#include "gui/dialogs/KeyChainList_Add.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "gui/common/UiText.h"
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {
namespace {
// Catalogue text with the given key marked as its keyboard shortcut.
QString Mnemonic(TextId id, char key) { return WithMnemonic(Text(id), QLatin1Char(key)); }
}  // namespace

CKeyChainList_Add::CKeyChainList_Add(CRecipientListEditor::EntryRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)) {
  setObjectName(QStringLiteral("keyChainListAdd"));
  setMinimumWidth(440);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Each row puts a label in column 0 and its edit in column 1, with the edit as the label's
  // buddy; the label's object name is the edit's name with Label appended.
  auto addRow = [&](int row, QLabel*& label, QLineEdit*& edit, const char* name) {
    label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
  };
  addRow(0, nameLabel_, name_, "entryName");
  addRow(1, mailLabel_, mail_, "entryMail");
  addRow(2, keyFileLabel_, keyFile_, "entryKeyFile");
  addRow(3, folderLabel_, folder_, "entryFolder");
  browse_ = new QPushButton(this);
  browse_->setObjectName(QStringLiteral("browseFolder"));
  grid->addWidget(browse_, 3, 2);
  layout->addLayout(grid);

  name_->setText(FromUtf8(request_.initial.name));
  mail_->setText(FromUtf8(request_.initial.mail));
  keyFile_->setText(PathText(request_.keyFile));
  // The key file belongs to the request, is read-only and is not part of Form.
  keyFile_->setReadOnly(true);
  folder_->setText(PathText(request_.initial.folder));
  // An entry keeps its folder when it is changed.
  folder_->setEnabled(!request_.changeMode);
  browse_->setEnabled(!request_.changeMode);
  connect(browse_, &QPushButton::clicked, this, &CKeyChainList_Add::ChooseFolder);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("buttons"));
  accept_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  accept_->setObjectName(QStringLiteral("acceptButton"));
  accept_->setDefault(true);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setTabOrder(name_, mail_);
  setTabOrder(mail_, folder_);
  setTabOrder(folder_, browse_);
  Retranslate();
}

CRecipientListEditor::EntryDialog CKeyChainList_Add::Asker(QWidget* parent) {
  // The parent is held through QPointer so that, if it was destroyed before the callback runs, the
  // dialog is made without a parent instead of with a dangling one.
  return [parent = QPointer<QWidget>(parent)](const CRecipientListEditor::EntryRequest& request)
             -> std::optional<CRecipientListEditor::EntryForm> {
    CKeyChainList_Add dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Form();
  };
}

CRecipientListEditor::EntryForm CKeyChainList_Add::Form() const {
  CRecipientListEditor::EntryForm form;
  // toStdString yields UTF-8, matching the FromUtf8 used to fill the fields.
  form.name = name_->text().toStdString();
  form.mail = mail_->text().toStdString();
  // In change mode the folder field is disabled, so this returns the initial folder unchanged.
  form.folder = PathOf(folder_->text());
  return form;
}

void CKeyChainList_Add::ChooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, Text(TextId::EntryFieldFolder), folder_->text(),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // Cancelling the folder chooser returns an empty string and leaves the field as it was.
  if (!folder.isEmpty()) folder_->setText(folder);
}

void CKeyChainList_Add::Retranslate() {
  // request_ is kept so that the title and the accept button can pick the add or change text again
  // on each language switch.
  setWindowTitle(Text(request_.changeMode ? TextId::EntryChangeTitle : TextId::EntryAddTitle));
  nameLabel_->setText(Mnemonic(TextId::EntryFieldName, 'N'));
  mailLabel_->setText(Mnemonic(TextId::EntryFieldMail, 'M'));
  keyFileLabel_->setText(Mnemonic(TextId::EntryFieldKeyFile, 'K'));
  folderLabel_->setText(Mnemonic(TextId::EntryFieldFolder, 'F'));
  browse_->setText(Mnemonic(TextId::ButtonBrowse, 'B'));
  accept_->setText(
      Mnemonic(request_.changeMode ? TextId::EntryChangeButton : TextId::EntryAddButton, 'A'));
  cancel_->setText(Text(TextId::ButtonCancel));
}

void CKeyChainList_Add::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

}  // namespace sorvane::gui
