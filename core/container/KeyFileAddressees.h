#pragma once
// CKeyFileAddressees: the addressee table of a new container built from the recipient key
// files alone, for callers without a key store at hand. An auth key names its owner in the
// record the own private key opens; a plain public key carries no name, so its entry gets the
// file's base name and no address (the key store, which knows the recipient list, names such
// keys properly). A key is the user's own when its public-key blob is the own public key's.

#include <string>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/OwnKeys.h"

namespace sorvane {

class IUserInterface;

class CKeyFileAddressees : public IAddresseeSource {
 public:
  CKeyFileAddressees(const OwnKeys& own, std::string ownName, std::string ownMail,
                     IUserInterface& ui)
      : own_(own), ownName_(std::move(ownName)), ownMail_(std::move(ownMail)), ui_(ui) {}

  Owner OwnerOf(const std::filesystem::path& keyFile, KeyKind kind) override;
  bool IsOwnKey(const std::filesystem::path& keyFile, KeyKind kind) override;
  Owner Self() override { return Owner{ownName_, ownMail_}; }

 private:
  const OwnKeys& own_;
  std::string ownName_;
  std::string ownMail_;
  IUserInterface& ui_;
};

}  // namespace sorvane
