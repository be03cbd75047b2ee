#pragma once
// Making the user's key pair on this computer when the service has none to hand out (server
// key set-up, results 4 and 5). The key store's key-set creation can stand in for the default
// maker, which writes the two key files through the provider.

#include <filesystem>

#include "core/common/UserInterface.h"

namespace sorvane {

class ILocalKeyPairMaker {
 public:
  virtual ~ILocalKeyPairMaker() = default;
  // Makes a new RSA-1024 key pair and writes the public-key file and the private-key file,
  // both read-only. true on success; on failure a message has been shown and neither file is
  // left behind.
  virtual bool MakeKeyPair(const std::filesystem::path& publicKeyFile,
                           const std::filesystem::path& privateKeyFile) = 0;
};

// The provider's key-pair maker (CKeyPairMaker).
class CLocalKeyPairMaker : public ILocalKeyPairMaker {
 public:
  explicit CLocalKeyPairMaker(IUserInterface& ui) : ui_(ui) {}
  bool MakeKeyPair(const std::filesystem::path& publicKeyFile,
                   const std::filesystem::path& privateKeyFile) override;

 private:
  IUserInterface& ui_;
};

}  // namespace sorvane
