#pragma once
// CWizardKeygenOnSrv: the server key wizard: welcome, login with the service account, and the
// folder for the key files. The window title follows the page ("(1/3)" to "(3/3)"). After it
// was accepted the caller reads the login and the folder and runs the set-up
// (COnlineService::SetUpCheckedServerKey).

#include <QWizard>
#include <filesystem>
#include <string>

#include "core/common/SecureBuffer.h"

namespace sorvane {
class IUserInterface;
}
namespace sorvane::usecases {
class COnlineService;
}

namespace sorvane::gui {

class CProppageSrvKeyGenWelcome;
class CProppageSrvKeyGenLogin;
class CProppageSrvKeyGenStoredir;

class CWizardKeygenOnSrv : public QWizard {
  Q_OBJECT

 public:
  enum PageId { kWelcomePage, kLoginPage, kStorePage };

  // service: runs the login check and the folder check (its progress window shows the
  // login); ui: the folder picker.
  CWizardKeygenOnSrv(usecases::COnlineService& service, IUserInterface& ui,
                     QWidget* parent = nullptr);

  const std::string& Mail() const;
  const SecureBuffer& Password() const;
  std::string KeyName() const;
  std::filesystem::path Folder() const;

  void Retranslate();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  CProppageSrvKeyGenWelcome* welcome_;
  CProppageSrvKeyGenLogin* login_;
  CProppageSrvKeyGenStoredir* store_;
};

}  // namespace sorvane::gui
