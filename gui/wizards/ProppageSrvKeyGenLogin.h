#pragma once
// CProppageSrvKeyGenLogin: the login page of the server key wizard: the service account's mail
// address and password. Next checks the input (an address, a password of at least six
// characters) and then the account with the service (the progress window); the page stays
// when either fails. An accepted password is kept here, wiped when released, until the wizard
// has finished.

#include <QWizardPage>
#include <string>

#include "core/common/SecureBuffer.h"

class QLabel;
class QLineEdit;

namespace sorvane::usecases {
class COnlineService;
}

namespace sorvane::gui {

class CProppageSrvKeyGenLogin : public QWizardPage {
  Q_OBJECT

 public:
  explicit CProppageSrvKeyGenLogin(usecases::COnlineService& service, QWidget* parent = nullptr);
  ~CProppageSrvKeyGenLogin() override;

  // The accepted login (empty until Next succeeded).
  const std::string& Mail() const { return mail_; }
  const SecureBuffer& Password() const { return password_; }
  // The key name made from the login mail address.
  std::string KeyName() const;

  bool validatePage() override;
  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  usecases::COnlineService& service_;
  std::string mail_;
  SecureBuffer password_;
  QLabel* text_;
  QLabel* mailLabel_;
  QLineEdit* mailEdit_;
  QLabel* passwordLabel_;
  QLineEdit* passwordEdit_;
};

}  // namespace sorvane::gui
