#pragma once
// CAuthKeyLimitSetDlg: the expiry of the auth key about to be made. No expiry (the default), or
// an expiry from one of four fixed periods (one month, one year, the end of this year, the end
// of this fiscal year) or a date entered directly. "Authenticate" refuses a date before today
// (against the program's clock) and stays open; Cancel ends the authentication.

#include <QDialog>
#include <optional>

#include "core/keystore/AuthKeyLimit.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

namespace sorvane::gui {

class CAuthKeyLimitSetDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAuthKeyLimitSetDlg(QWidget* parent = nullptr);

  // What the user chose; valid after the dialog was accepted.
  const ExpiryChoice& Choice() const { return choice_; }

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void UpdateEnabled();

  ExpiryChoice choice_;
  QLabel* text_ = nullptr;
  QRadioButton* noLimit_ = nullptr;
  QRadioButton* setLimit_ = nullptr;
  QRadioButton* fromPresets_ = nullptr;
  QComboBox* presets_ = nullptr;
  QRadioButton* direct_ = nullptr;
  QDateEdit* date_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace sorvane::gui
