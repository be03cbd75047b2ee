#pragma once
// CKeyGenDialog1: the choice of the folder that will hold a new key set. A folder named
// "KeyList_..." stands for its parent. When the folder already holds complete key sets, they
// are offered (CExistKeySelectDlg); the one chosen is then used instead of a new one, and
// cancelling that choice comes back here.

#include <QDialog>
#include <filesystem>
#include <optional>

#include "core/keystore/KeySetCreator.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane::gui {

class COkCancelButtons;

class CKeyGenDialog1 : public QDialog {
  Q_OBJECT

 public:
  explicit CKeyGenDialog1(const std::filesystem::path& folder, QWidget* parent = nullptr);

  // After OK: the folder that holds the keys.
  const std::filesystem::path& RootFolder() const { return root_; }
  // After OK: the existing key set chosen, if one was.
  const std::optional<CKeySetCreator::ExistingKeySet>& ChosenSet() const { return chosen_; }

  void accept() override;
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Browse();

  std::filesystem::path root_;
  std::optional<CKeySetCreator::ExistingKeySet> chosen_;
  QLabel* text_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  COkCancelButtons* buttons_ = nullptr;
};

}  // namespace sorvane::gui
