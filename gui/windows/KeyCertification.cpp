/*
 * Certifies received public keys and mails keys through the mail delivery use case. Run opens the
 * selected key store session for the length of the run and gives the authenticator three
 * callbacks: the expiry dialog, the completion dialog, and a mail hook that goes back into
 * MailAuthKeys. It then loops: it chooses a key unless one was given, authenticates it and
 * collects the auth key, going on only while the completion dialog asked for another.
 */
#include "gui/windows/KeyCertification.h"

#include <optional>
#include <system_error>
#include <utility>

#include "core/keystore/KeyAuthenticator.h"
#include "gui/dialogs/AuthKeyLimitSetDlg.h"
#include "gui/dialogs/AuthkeyCompleteDlg.h"
#include "gui/dialogs/KeyChain.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/MailDelivery.h"

namespace sorvane::gui {

namespace fs = std::filesystem;

CKeyCertification::CKeyCertification(QWidget* window, IUserInterface& ui, fs::path appFolder)
    : window_(window), ui_(ui), appFolder_(std::move(appFolder)) {}

std::vector<fs::path> CKeyCertification::Run(const fs::path& first) {
  usecases::CKeyStoreSession session(ui_, appFolder_);
  // A session that does not open ends the run before any dialog, with no auth keys.
  if (session.OpenSelected() != usecases::SessionStatus::Open) return {};
  CKeyAuthenticator authenticator(session.Keys(), ui_);
  // Cancelling the expiry dialog hands the authenticator nullopt instead of a choice.
  authenticator.SetExpiryChooser([this]() -> std::optional<ExpiryChoice> {
    CAuthKeyLimitSetDlg dialog(window_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
  });
  authenticator.SetCompletionDialog([this](const AuthCompletionInfo& info) {
    CAuthkeyCompleteDlg dialog(info, window_);
    dialog.exec();
    return dialog.Answer();
  });
  authenticator.SetMailHook(
      [this](const std::vector<fs::path>& authKeys) { MailAuthKeys(authKeys); });

  std::vector<fs::path> made;
  fs::path key = first;
  // The choice starts in the folder of the own public key, where received keys are kept, or
  // where the key given came from; then where the user last looked.
  fs::path folder =
      first.empty() ? session.Keys().PublicKeyPath().parent_path() : first.parent_path();
  for (;;) {
    if (key.empty()) {
      CKeyChain choice(authenticator, session.Keys(), folder, window_);
      if (choice.exec() != QDialog::Accepted) break;
      key = choice.Chosen();
      folder = choice.Folder();
    }
    const fs::path authKey = authenticator.Authenticate(key, false);
    // An empty path from the authenticator ends the run; the auth keys made before it are still
    // returned.
    if (authKey.empty()) break;
    made.push_back(authKey);
    if (!authenticator.ContinueRequested()) break;
    // Clearing the key sends the next pass through the chooser, which opens in the folder last
    // used.
    key.clear();
  }
  return made;
}

void CKeyCertification::RequestAuthentication(const fs::path& publicKey, bool agreed) {
  usecases::CMailDelivery mail(ui_);
  if (agreed) {
    mail.OwnPublicKeyAgreed(publicKey, {});
  } else {
    mail.OwnPublicKey(publicKey, {});
  }
}

void CKeyCertification::MailAuthKeys(const std::vector<fs::path>& authKeys) {
  usecases::CMailDelivery(ui_).AuthKeys(authKeys, {});
}

}  // namespace sorvane::gui
