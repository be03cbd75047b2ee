#pragma once
// CKeyCertification: public-key certification as the windows start it. "Create Authentication
// Data" lets the user choose a received public key (CKeyChain), asks for the auth key's expiry,
// makes the auth key and shows the completion dialog, whose "Send Mail" hands the run's auth keys
// to the mail program; as long as the user asks to go on, the next public key is offered.
// "Authenticate request" mails the own public key to a correspondent, who certifies it.

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <vector>

namespace sorvane {
class IUserInterface;
}

namespace sorvane::gui {

class CKeyCertification {
 public:
  // window: the parent of the dialogs; ui asks and reports on the user-interface thread.
  CKeyCertification(QWidget* window, IUserInterface& ui, std::filesystem::path appFolder);

  // Certifies public keys until the user stops: first (when given) without a file choice,
  // then each key the user chooses while the completion dialog's option asks for another.
  // Returns the auth keys made.
  std::vector<std::filesystem::path> Run(const std::filesystem::path& first = {});

  // Mails the own public key publicKey after asking whether to; with agreed, the user has
  // already said yes to sending it and is not asked again.
  void RequestAuthentication(const std::filesystem::path& publicKey, bool agreed);

  // Hands auth keys made earlier to the mail program.
  void MailAuthKeys(const std::vector<std::filesystem::path>& authKeys);

 private:
  QPointer<QWidget> window_;
  IUserInterface& ui_;
  std::filesystem::path appFolder_;
};

}  // namespace sorvane::gui
