#pragma once
// CKeyStoreAddressees: the addressee table of a new container named from the recipient lists
// of the selected key pair. A recipient key file is looked up in the key list folder and every
// folder below it: the entry that names the file in its own list folder, else the first entry
// (member table before public-key table, folder by folder) whose key tag is the key's. The
// entry's name and e-mail address are the addressee's. A key no list knows is named by what
// the file itself says: the certifier's name and address in an auth key's record (opened with
// the own private key), the file's base name for a plain public key.
//
// Every key whose public-key blob is the user's own (the own public key, the self auth key, a
// copy of either) stands for the user: the table then shows the owner's name and address from
// "personalinfo.dat", not the self entry's SelfEntryName.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/container/ArchiveHistoryMan.h"
#include "core/keystore/UserData.h"

namespace sorvane {

class CKeyManager;

class CKeyStoreAddressees : public IAddresseeSource {
 public:
  // keys: the key store of the selected key pair (own key files, key list folder, owner).
  explicit CKeyStoreAddressees(CKeyManager& keys) : keys_(keys) {}

  Owner OwnerOf(const std::filesystem::path& keyFile, KeyKind kind) override;
  bool IsOwnKey(const std::filesystem::path& keyFile, KeyKind kind) override;
  Owner Self() override;

  // The recipient entry that stands for keyFile (see above); nullopt when none does or the
  // file cannot be read.
  std::optional<UserData> FindEntry(const std::filesystem::path& keyFile) const;

 private:
  CKeyManager& keys_;
};

}  // namespace sorvane
