#pragma once
// CContainerTransfer: passing encrypted containers on to their addressees. Each container's
// addressee table is read from its history with the user's own slot; the addresses found are
// the candidates for the mail.

#include <filesystem>
#include <string>
#include <vector>

#include "core/container/TransferChoice.h"

namespace sorvane::usecases {

class CContainerTransfer {
 public:
  enum class Status {
    Collected,
    OwnKeysUnreadable,  // the key files could not be read (nothing reported)
    Stopped,            // the reader stopped on a container (reported): no transfer
    NothingToAttach,    // no container could be used (their reasons were reported)
  };
  struct Collection {
    Status status = Status::Collected;
    bool allAdded = false;  // every container named could be used
  };
  struct Addressees {
    std::vector<std::string> usable;    // for the mail (IsUsableMailAddress)
    std::vector<std::string> unusable;  // found in the containers, but not fit for a mail
  };

  explicit CContainerTransfer(IUserInterface& ui) : choice_(ui) {}

  // Reads the addressees of containers with the user's key files.
  Collection AddContainers(const std::vector<std::filesystem::path>& containers,
                           const std::filesystem::path& publicKey,
                           const std::filesystem::path& privateKey);

  // The containers that can go, in order.
  const std::vector<std::filesystem::path>& Containers() const { return choice_.Containers(); }
  // The choice among the candidates, for a front end that lets the user pick.
  CTransferChoice& Choice() { return choice_; }

  // Every candidate chosen and confirmed (an empty choice is reported).
  Addressees AllAddressees();

 private:
  CTransferChoice choice_;
};

}  // namespace sorvane::usecases
