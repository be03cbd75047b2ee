#pragma once
// The online service's flows as the desktop program runs them: each opens its windows (login
// prompt, progress window, server key wizard) over parent and drives the application layer's
// service use case (usecases::COnlineService) with them. The service address is the one in
// force for the program (CurrentServiceSettings). The network runs on the service jobs' worker
// threads; these functions return when the flow has ended.

#include <filesystem>

class QWidget;

namespace sorvane::gui {

class CQtUserInterface;

// The key status check of the own public key with its follow-up registration: the password
// (login prompt, asked again after a wrong one), the status query, and by its result a message,
// a question, or the registration. The own key files and the account's mail address come from
// the settings and the key pair's personal data in appFolder. Entered from the barcode window's
// "公開鍵を登録" and from opening the own public-key file.
void RunKeyStatusAndRegistration(QWidget* parent, CQtUserInterface& ui,
                                 const std::filesystem::path& appFolder);

// The public-key registration window for the own public key, filled in with the key pair's
// owner name and mail address; its OK opens the service's registration page in the browser.
void RunPublicKeyRegistrationWindow(QWidget* parent, CQtUserInterface& ui,
                                    const std::filesystem::path& appFolder);

enum class ServerKeyGeneration {
  KeyPairReady,  // the key pair is in place and selected (settings, key list folder)
  Cancelled,     // the wizard was cancelled; nothing was made
  EndProgram,    // the program ends with exit code 0 (after the message shown, if any)
  Failed,        // no key pair (wrong password, network, ...; the message was shown)
};

// The server key wizard and the set-up after it: the service's key pair, or one made here and
// registered, made the selected key pair of appFolder. Entered from the key-set wizard; the
// caller ends the program on EndProgram.
ServerKeyGeneration RunServerKeyGeneration(QWidget* parent, CQtUserInterface& ui,
                                           const std::filesystem::path& appFolder);

}  // namespace sorvane::gui
