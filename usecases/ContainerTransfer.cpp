/*
 * Collects containers to pass on and the addresses to mail them to, through one CTransferChoice
 * kept across calls. AddContainers comes first: it reads the user's key files once, hands every
 * container to the choice with them and sums up the outcome. AllAddressees then chooses every
 * gathered candidate and sorts the confirmed addresses by whether they fit a mail.
 */
#include "usecases/ContainerTransfer.h"

#include "core/container/OwnKeys.h"
#include "usecases/MailDelivery.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

CContainerTransfer::Collection CContainerTransfer::AddContainers(
    const std::vector<fs::path>& containers, const fs::path& publicKey,
    const fs::path& privateKey) {
  Collection collection;
  OwnKeys own;
  own.publicKeyPath = publicKey;
  own.privateKeyPath = privateKey;
  // Both key files are read before any container, so an empty or unreadable path ends the call
  // with no container touched.
  if (own.publicKeyPath.empty() || own.privateKeyPath.empty() ||
      !OwnKeys::ReadKeyFile(own.publicKeyPath, own.publicKeyFile) ||
      !OwnKeys::ReadKeyFile(own.privateKeyPath, own.privateKeyFile)) {
    collection.status = Status::OwnKeysUnreadable;
    return collection;
  }
  collection.allAdded = true;
  for (const fs::path& container : containers) {
    const CTransferChoice::Added added = choice_.AddContainer(container, own);
    if (added == CTransferChoice::Added::Stopped) {
      collection.status = Status::Stopped;
      return collection;
    }
    if (added == CTransferChoice::Added::Refused) collection.allAdded = false;
  }
  // Checked on the choice, so containers accepted by an earlier call still count.
  if (choice_.Containers().empty()) collection.status = Status::NothingToAttach;
  return collection;
}

CContainerTransfer::Addressees CContainerTransfer::AllAddressees() {
  Addressees addressees;
  choice_.ChooseAll();
  for (const std::string& mail : choice_.Confirm()) {
    (IsUsableMailAddress(mail) ? addressees.usable : addressees.unusable).push_back(mail);
  }
  return addressees;
}

}  // namespace sorvane::usecases
