#pragma once
// CMailDelivery: the mails the user sends from either front end (the own public key, auth
// keys, encrypted containers, a transfer), handed to the mail program's compose window or
// saved as a draft when no mail program can be started.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {
class IUserInterface;
struct MailMessage;
}  // namespace sorvane

namespace sorvane::usecases {

// An address that can go to the mail program: it names one mailbox and cannot be taken for an
// option of the mail command (addresses also come from containers, which anyone can write).
bool IsUsableMailAddress(const std::string& address);

class CMailDelivery {
 public:
  enum class Sent {
    Failed,               // a message said why
    Composed,             // the mail is in the mail program's window, or saved as a draft
    HandedToMailProgram,  // the mail program took it on its own
    Declined,             // the user chose not to send
  };

  explicit CMailDelivery(IUserInterface& ui) : ui_(ui) {}

  // addresses: usable mail addresses (IsUsableMailAddress); none lets the user fill them in.
  // Asks first whether the key file is to be sent.
  Sent OwnPublicKey(const std::filesystem::path& publicKey,
                    const std::vector<std::string>& addresses);
  // The own public key without that question, for a caller that has just asked one of its
  // own (the offer to send a newly made key at once).
  Sent OwnPublicKeyNow(const std::filesystem::path& publicKey,
                       const std::vector<std::string>& addresses);
  Sent AuthKeys(const std::vector<std::filesystem::path>& files,
                const std::vector<std::string>& addresses);
  // Encrypted containers with a body listing them.
  Sent Containers(const std::vector<std::filesystem::path>& containers,
                  const std::vector<std::string>& addresses);
  // Containers passed on to their addressees.
  Sent Transfer(const std::vector<std::filesystem::path>& containers,
                const std::vector<std::string>& addresses);

 private:
  Sent Send(const MailMessage& message);

  IUserInterface& ui_;
};

}  // namespace sorvane::usecases
