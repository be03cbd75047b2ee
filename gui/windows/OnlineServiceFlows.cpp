/*
 * Three entry points from the desktop windows into the online service: the key status check with
 * registration, the registration window, and the server key wizard with its set-up. The first and
 * last each build a progress window, a service interface wrapping ui with it, and a COnlineService
 * on the current settings, all on the stack for the length of the flow. The own key files come
 * from the settings in appFolder. With no public key, the first two flows stop with an error
 * before opening any window.
 */
#include "gui/windows/OnlineServiceFlows.h"

#include <optional>
#include <string>

#include "core/common/SecureBuffer.h"
#include "gui/dialogs/FerrolinkLoginDiag.h"
#include "gui/dialogs/ProgressDiag.h"
#include "gui/dialogs/VpubRegWithSorvaneNetDlg.h"
#include "gui/jobs/QtUserInterface.h"
#include "gui/jobs/ServiceUserInterface.h"
#include "gui/wizards/WizardKeygenOnSrv.h"
#include "net/ServicePage.h"
#include "net/ServiceSettings.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/OnlineService.h"
#include "usecases/OwnKeyQr.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

void RunKeyStatusAndRegistration(QWidget* parent, CQtUserInterface& ui, const fs::path& appFolder) {
  const usecases::SelectedKeyFiles keys = usecases::KeyFilesFromSettings(appFolder);
  // Checked before any key file is read, so a flow without a selected public key shows one message
  // and opens nothing.
  if (keys.publicKey.empty()) {
    ui.Error(Tr(TextId::ServiceNoOwnKeySet));
    return;
  }
  // The account is the mail address of the key pair's personal data. A key file that cannot
  // be read is reported by the flow itself.
  const usecases::QrKeyOwner owner =
      usecases::ReadQrKeyOwner(ui, keys.publicKey, std::nullopt, std::nullopt);
  // Without a mail address there is no account to log in with, so the flow stops before any window
  // opens.
  if (owner.status == usecases::QrKeyOwner::Status::NoMail) {
    ui.Error(Tr(TextId::ServiceOwnMailUnknown));
    return;
  }
  CProgressDiag progress(parent);
  CFerrolinkLoginDiag login(parent);
  CServiceUserInterface flowUi(ui, progress);
  usecases::COnlineService service(flowUi, CurrentServiceSettings(), &progress);
  service.RegisterKey(login, owner.mail, std::string(), keys.publicKey, true);
}

void RunPublicKeyRegistrationWindow(QWidget* parent, CQtUserInterface& ui,
                                    const fs::path& appFolder) {
  const usecases::SelectedKeyFiles keys = usecases::KeyFilesFromSettings(appFolder);
  if (keys.publicKey.empty()) {
    ui.Error(Tr(TextId::ServiceNoOwnKeySet));
    return;
  }
  const usecases::QrKeyOwner owner =
      usecases::ReadQrKeyOwner(ui, keys.publicKey, std::nullopt, std::nullopt);
  // A key with no mail address still opens the window with the fields it has; any other non-ready
  // status means the key file could not be used.
  if (owner.status != usecases::QrKeyOwner::Status::Ready &&
      owner.status != usecases::QrKeyOwner::Status::NoMail) {
    ui.Error(TrFormat(TextId::ServiceOwnPublicKeyUnreadable, keys.publicKey.string().c_str()));
    return;
  }
  CVpubRegWithSorvaneNetDlg window(ui, CurrentServiceSettings(), owner.name, owner.mail,
                                   owner.modulusText, KeyFileCreationTime(keys.publicKey), parent);
  // exec is modal, so the function returns only when the registration window closes.
  window.exec();
}

ServerKeyGeneration RunServerKeyGeneration(QWidget* parent, CQtUserInterface& ui,
                                           const fs::path& appFolder) {
  CProgressDiag progress(parent);
  CServiceUserInterface flowUi(ui, progress);
  usecases::COnlineService service(flowUi, CurrentServiceSettings(), &progress);
  CWizardKeygenOnSrv wizard(service, ui, parent);
  // A cancelled wizard means nothing was made and no set-up runs.
  if (wizard.exec() != QDialog::Accepted) return ServerKeyGeneration::Cancelled;

  const SecureBuffer& typed = wizard.Password();
  // The set-up takes the password as std::string, so it is copied out of the secure buffer for
  // that one call and wiped right after it returns.
  std::string password(reinterpret_cast<const char*>(typed.data()), typed.size());
  const ServerKeySetup result =
      service.SetUpCheckedServerKey(wizard.Mail(), password, wizard.Folder());
  SecureWipe(password.data(), password.size());

  switch (result.outcome) {
    case ServerKeySetup::Outcome::KeyPairReady:
      // A key pair set up on the service still counts as Failed if it cannot be made the selected
      // pair of appFolder.
      return service.SelectServerKeyPair(appFolder, result) ? ServerKeyGeneration::KeyPairReady
                                                            : ServerKeyGeneration::Failed;
    case ServerKeySetup::Outcome::EndProgram:
      return ServerKeyGeneration::EndProgram;
    // Every other outcome is reported as Failed.
    default:
      return ServerKeyGeneration::Failed;
  }
}

}  // namespace sorvane::gui
