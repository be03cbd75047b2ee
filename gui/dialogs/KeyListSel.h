#pragma once
// CKeyListSel: the recipients of one encryption from a recipient list. The candidates are the
// auth-key entries of the open list folder; "Add" moves the selected candidates to the
// recipients of this encryption, "Remove" takes them back. OK refuses an empty choice and
// stays open.

#include <QDialog>
#include <filesystem>
#include <vector>

#include "core/keystore/RecipientChoice.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace sorvane {
class CKeyManager;
}

namespace sorvane::gui {

class COkCancelButtons;

class CKeyListSel : public QDialog {
  Q_OBJECT

 public:
  // choice: opened on keys (CRecipientChoice::Open succeeded); it records the picks.
  CKeyListSel(CKeyManager& keys, CRecipientChoice& choice, QWidget* parent = nullptr);

  // The key files of the chosen entries; valid after the dialog was accepted.
  const std::vector<std::filesystem::path>& KeyFiles() const { return keyFiles_; }

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Fill();
  void AddSelected();
  void RemoveSelected();

  CKeyManager& keys_;
  CRecipientChoice& choice_;
  std::vector<std::filesystem::path> keyFiles_;
  QLabel* candidatesLabel_ = nullptr;
  QTreeWidget* candidates_ = nullptr;
  QLabel* chosenLabel_ = nullptr;
  QTreeWidget* chosen_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  COkCancelButtons* buttons_ = nullptr;
};

}  // namespace sorvane::gui
