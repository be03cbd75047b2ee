#pragma once
// CPubFileName: the key-name question of the older single key-set dialog. OK checks the name
// (CKeySetCreator::CheckSingleDialogName): an empty or too long name is named and asked again;
// for any other refusal the dialog closes with the refusal, which ends the caller's run.

#include <QDialog>
#include <filesystem>
#include <string>

#include "core/keystore/KeySetCreator.h"

class QLabel;
class QLineEdit;

namespace sorvane::gui {

class COkCancelButtons;

class CPubFileName : public QDialog {
  Q_OBJECT

 public:
  explicit CPubFileName(std::filesystem::path appFolder, QWidget* parent = nullptr);

  std::string Name() const;
  // After OK: kNameAccepted, or the refusal that ends the run.
  CKeySetCreator::NameCheck Check() const { return check_; }

  void accept() override;
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::filesystem::path appFolder_;
  CKeySetCreator::NameCheck check_ = CKeySetCreator::kNameEmpty;
  QLabel* label_ = nullptr;
  QLineEdit* name_ = nullptr;
  COkCancelButtons* buttons_ = nullptr;
};

}  // namespace sorvane::gui
