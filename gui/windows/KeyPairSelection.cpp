/*
 * Runs the key pair selection for the main window. A key store session is loaded inside an inner
 * scope, and the selector may ask for owner data through the owner-only page of the key generation
 * wizard. The window reloads only after the session is gone, and a newly selected pair is then
 * checked for unregistered key files.
 */
#include "gui/windows/KeyPairSelection.h"

#include <optional>

#include "core/keystore/KeyPairSelector.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::gui {

void RunKeyPairSelection(CHalvernDlg& window) {
  CQtUserInterface& ui = window.Jobs().Ui();
  CKeyPairSelector::Result result = CKeyPairSelector::kCancelled;
  {
    usecases::CKeyStoreSession session(ui, window.AppFolder());
    if (session.Load() != usecases::SessionStatus::Open) return;
    CKeyPairSelector selector(session.Keys(), session.Store(), ui);
    selector.SetOwnerPage(
        [&](const std::string& keyName) -> std::optional<CKeyPairSelector::OwnerData> {
          CKeygenWizard page(window.AppFolder(), session.Keys().KeyPairRoot(),
                             CKeygenWizard::Pages::OwnerOnly, &window);
          page.SetKeyName(keyName);
          if (page.exec() != QDialog::Accepted) return std::nullopt;
          return CKeyPairSelector::OwnerData{page.Owner(), page.Mail()};
        });
    result = selector.Select();
  }
  // A cancelled selection, like a session that does not load, leaves the window as it was.
  if (result == CKeyPairSelector::kCancelled) return;
  window.Reload();
  // The key list folder of a newly selected pair may hold key files that no entry names.
  if (result == CKeyPairSelector::kSelected) window.OfferUnregisteredKeys();
}

}  // namespace sorvane::gui
