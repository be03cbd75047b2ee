#pragma once
// CKeyChainList_Add: the entry dialog of the recipient list. It asks for the key owner's name
// and e-mail address and, for a new entry, the list folder that receives it; the key file is
// shown. "Add" (or "Change" for an existing entry) hands the form back; the recipient list
// editor checks it and shows the dialog again with the user's texts after a refusal.

#include <QDialog>

#include "core/keystore/RecipientListEditor.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane::gui {

class CKeyChainList_Add : public QDialog {
  Q_OBJECT

 public:
  explicit CKeyChainList_Add(CRecipientListEditor::EntryRequest request, QWidget* parent = nullptr);

  // The recipient list editor's entry dialog: this dialog over parent.
  static CRecipientListEditor::EntryDialog Asker(QWidget* parent);

  // The texts as the user left them.
  CRecipientListEditor::EntryForm Form() const;

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ChooseFolder();

  CRecipientListEditor::EntryRequest request_;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* mailLabel_ = nullptr;
  QLineEdit* mail_ = nullptr;
  QLabel* keyFileLabel_ = nullptr;
  QLineEdit* keyFile_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* accept_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace sorvane::gui
