#pragma once
// CExpiredKeysDlg: the report of the auth keys that the start-up sweep removed because their
// expiry had passed: one row per key with the entry's name, the key file's name and the expiry,
// and a line for each key file that could not be destroyed.

#include <QDialog>
#include <vector>

#include "core/keystore/ExpiredKeySweep.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace sorvane::gui {

class CExpiredKeysDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CExpiredKeysDlg(std::vector<ExpiredKey> expired, QWidget* parent = nullptr);

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::vector<ExpiredKey> expired_;
  QLabel* text_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* problems_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace sorvane::gui
