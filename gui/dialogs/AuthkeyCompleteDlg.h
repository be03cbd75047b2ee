#pragma once
// CAuthkeyCompleteDlg: the end of an authentication. It names the three keys involved (the
// public key received, the own private key, the auth key made to be sent back), each with what
// it is for, and ends through "Finish" or "Send Mail"; the option "go on with another public
// key" is handed back with the answer.

#include <QDialog>

#include "core/keystore/KeyAuthenticator.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace sorvane::gui {

class CAuthkeyCompleteDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAuthkeyCompleteDlg(AuthCompletionInfo info, QWidget* parent = nullptr);

  // How the dialog ended: "Send Mail" or "Finish" (also when closed), and the option.
  AuthCompletionAnswer Answer() const;

  // Sets every visible text from the catalogue in the current language.
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  AuthCompletionInfo info_;
  bool sendMail_ = false;
  QLabel* text_ = nullptr;
  QGroupBox* files_ = nullptr;
  QLabel* receivedName_ = nullptr;
  QLabel* receivedNote_ = nullptr;
  QLabel* privateName_ = nullptr;
  QLabel* privateNote_ = nullptr;
  QLabel* authKeyName_ = nullptr;
  QLabel* authKeyNote_ = nullptr;
  QCheckBox* continue_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* mail_ = nullptr;
};

}  // namespace sorvane::gui
