#pragma once
// CFerrolinkLoginDiag: the service's login prompt. Its caption is the service host name; a
// prompt text, the label "パスワード", a password field that never shows what is typed, and the
// buttons "ログイン" and "キャンセル". It is the password prompt of the key status check
// (IPasswordPrompt): the typed password is handed out as a wiped-on-release buffer and the
// field is emptied, so no copy stays behind in the window.

#include <QDialog>
#include <optional>
#include <string>

#include "core/common/SecureBuffer.h"
#include "net/PasswordPrompt.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane::gui {

class CFerrolinkLoginDiag : public QDialog, public IPasswordPrompt {
  Q_OBJECT

 public:
  explicit CFerrolinkLoginDiag(QWidget* parent = nullptr);
  ~CFerrolinkLoginDiag() override;

  // Opens the prompt modally; the typed password, or nullopt when it was cancelled.
  std::optional<SecureBuffer> AskPassword(const std::string& caption,
                                          const std::string& prompt) override;

  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Takes the password out of the field (which is left empty) into a buffer.
  SecureBuffer TakePassword();

  QLabel* prompt_;
  QLabel* passwordLabel_;
  QLineEdit* password_;
  QPushButton* login_;
  QPushButton* cancel_;
};

}  // namespace sorvane::gui
