/*
 * Runs the main window's key-set creation from start to end. A folder dialog comes first; then
 * either a complete key set found there is selected, or the key-set wizard runs and the key set is
 * made in a job. Early returns end through finish, which calls done directly. Once the job has
 * started, its completion callback reloads the window and calls done instead. Each step opens its
 * own key-store session on the application folder rather than sharing one.
 */
#include "gui/windows/KeySetCreation.h"

#include <QDialog>

#include "core/keystore/KeyPairSelector.h"
#include "core/keystore/KeySetCreator.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/KeyGenDialog1.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/windows/HalvernDlg.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

namespace {

// The key-pair root the settings name (the application folder unless set).
fs::path DefaultKeyFolder(const fs::path& appFolder) {
  CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, appFolder);
  // A session that does not open, or a root left empty, gives appFolder, so the folder dialog
  // always has a starting folder.
  if (session.Load() != usecases::SessionStatus::Open) return appFolder;
  const fs::path root = session.Keys().KeyPairRoot();
  return root.empty() ? appFolder : root;
}

}  // namespace

void RunKeySetCreation(CHalvernDlg& window, const CKeygenWizard::ServerKeygen& serverKeygen,
                       std::function<void()> done) {
  // Lets each early return end with done in one statement; done may be empty.
  auto finish = [&done] {
    if (done) done();
  };
  const fs::path appFolder = window.AppFolder();
  CKeyGenDialog1 folderChoice(DefaultKeyFolder(appFolder), &window);
  // Cancelling the folder choice ends the flow with nothing changed.
  if (folderChoice.exec() != QDialog::Accepted) return finish();

  if (const auto& chosen = folderChoice.ChosenSet()) {
    // A complete key set already there becomes the selected pair.
    CQtUserInterface& ui = window.Jobs().Ui();
    usecases::CKeyStoreSession session(ui, appFolder);
    if (session.Load() == usecases::SessionStatus::Open) {
      CKeyPairSelector(session.Keys(), session.Store(), ui)
          .SelectFiles(chosen->privateKey, chosen->publicKey);
    }
    // Reload runs even when the session did not open, so the window shows whatever pair the
    // settings now name.
    window.Reload();
    return finish();
  }

  CKeygenWizard wizard(appFolder, folderChoice.RootFolder(), CKeygenWizard::Pages::All, &window);
  wizard.SetServerKeygen(serverKeygen);
  if (wizard.exec() != QDialog::Accepted) return finish();
  // A key pair set up on the server from the welcome page is already in place, so there is nothing
  // to generate here.
  if (wizard.ServerKeysMade()) {
    window.Reload();
    return finish();
  }

  CKeySetCreator::Request request;
  request.name = wizard.KeyName();
  request.owner = wizard.Owner();
  request.mail = wizard.Mail();
  request.rootFolder = folderChoice.RootFolder();
  // Generating the key pair takes a while: a job with the progress window.
  const bool started = window.Jobs().Start(
      [appFolder, request](IUserInterface& ui) {
        usecases::CKeyStoreSession session(ui, appFolder);
        if (session.Load() != usecases::SessionStatus::Open) return;
        ui.Progress(0, 1, Tr(TextId::KeySetWizardGenerating));
        CKeySetCreator(session.Keys(), session.Store(), ui).Create(request);
        ui.Progress(1, 1, std::string());
      },
      [&window, done] {
        window.Reload();
        if (done) done();
      });
  // If the job did not start, done is called here instead of by the completion callback.
  if (!started) finish();
}

}  // namespace sorvane::gui
