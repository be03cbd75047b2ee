#pragma once
// CTransferChoice: the recipients of a transfer, that is of forwarding containers by mail to
// their own addressees. Each container is opened with the user's slot (for transfer: like a
// decryption, the opening is counted in the slot), its history is loaded and the addressees'
// e-mail addresses become the candidates. The user chooses among them and confirms; the mail
// itself (containers attached, subject MailContainerSubject) is handed to the mail program
// by the caller.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

class IUserInterface;
struct OwnKeys;

class CTransferChoice {
 public:
  enum class Added {
    Added,
    Refused,  // a message said why (no history or not a container, no slot, damaged)
    Stopped,  // the reader stopped (impersonation, clock, format, expiry): end the transfer
  };

  explicit CTransferChoice(IUserInterface& ui) : ui_(ui) {}

  Added AddContainer(const std::filesystem::path& container, const OwnKeys& own);

  const std::vector<std::filesystem::path>& Containers() const { return containers_; }
  // The addressees' e-mail addresses of all containers added, each once, in order of first
  // appearance. Empty addresses and addresses holding control characters (which could break
  // into the mail's header) are not offered.
  const std::vector<std::string>& Candidates() const { return candidates_; }

  // Chooses or drops candidate i; false for an index out of range.
  bool Choose(size_t candidate);
  bool Drop(size_t candidate);
  void ChooseAll();
  bool IsChosen(size_t candidate) const;

  // The chosen addresses in candidate order; empty, after MailTransferNoAddressee,
  // when none is chosen.
  std::vector<std::string> Confirm();

  // The subject of the transfer mail.
  static std::string Subject();

 private:
  IUserInterface& ui_;
  std::vector<std::filesystem::path> containers_;
  std::vector<std::string> candidates_;
  std::vector<bool> chosen_;
};

}  // namespace sorvane
