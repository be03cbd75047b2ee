#pragma once
// CKeyStoreSenderDirectory: the decryption job's view of the user's known correspondents,
// taken from the recipient lists of the selected key pair.
//
// Matching a container's sender: the slot's sender key tag is looked up in the key list folder
// and every folder below it (member table before public-key table, folder by folder). When the
// container carries the sender's public-key file, an entry counts only if its key file holds
// that very key, so a chance equality of the 32-bit tags never names the wrong person. A
// sender whose key is the user's own is the user himself: there is nothing to update.
// A known correspondent's stored data differ from the container's when
//   - the container carries a sender block whose name or e-mail address differ from the
//     entry's (compared in the form a sender block can hold: 19 and 59 code page 932 bytes), or
//   - the entry is an auth key whose record (opened with the own private key) carries another
//     KeyIdentityDigest than the container's sender digest: the correspondent's key pair has
//     changed since he issued that auth key.
//
// Updating (after the user's yes):
//   1. A reverse auth key is made for the correspondent, so that he can encrypt for the user
//      with the user's current identity: from the container when it carries his public key
//      (the key file is written beside the container), else from the registered key file. Its
//      record carries the user's own KeyIdentityDigest and the owner's name and e-mail
//      address. The 65-byte value handed to the authenticator is the own digest, the sender
//      digest and a zero byte, so the temporary key name differs per correspondent. An auth
//      key of that name that exists already is left alone (silently).
//   2. When the container carries a sender block, the entry's name and e-mail address become
//      the container's, and its list file is written (through a temporary file).
// Results: kUpdated when something was written; kPrivateKeyError when the own private key
// gives no identity digest; kListedKeyError when the correspondent's key cannot be used;
// kOwnKeyError when the own public key cannot be read; kNothingDone when the entry is gone,
// nothing had to change, or a failure was already reported here.

#include <filesystem>
#include <optional>
#include <string>

#include "core/container/SenderDirectory.h"
#include "core/keystore/UserData.h"

namespace sorvane {

class CKeyManager;

class CKeyStoreSenderDirectory : public ISenderDirectory {
 public:
  // keys: the key store of the selected key pair; its open folder and tables are kept (a list
  // file changed here is read again when it belongs to the open folder).
  explicit CKeyStoreSenderDirectory(CKeyManager& keys) : keys_(keys) {}

  Match MatchSender(const ContainerSender& sender) override;
  int UpdateSender(const ContainerSender& sender) override;

  // Where a sender is registered.
  struct Known {
    std::filesystem::path folder;  // the list folder holding the entry
    bool authKey = false;          // member table (auth key) or public-key table
    UserData entry;
  };
  // The registered entry of the sender (see above); nullopt when there is none or the sender
  // is the user himself.
  std::optional<Known> FindSender(const ContainerSender& sender) const;
  // True when the sender's key is the user's own public key.
  bool IsSelf(const ContainerSender& sender) const;

 private:
  bool NameOrMailDiffer(const ContainerSender& sender, const UserData& entry) const;
  bool DigestDiffers(const ContainerSender& sender, const Known& known) const;
  // Writes the container's name and address into the entry; false after a reported failure.
  bool RefreshEntry(const ContainerSender& sender, const Known& known);

  CKeyManager& keys_;
};

}  // namespace sorvane
