#pragma once
// CKeyPairMaker: makes a user's RSA-1024 key pair (public exponent 65537) and writes the
// public-key file and the private-key file. Operations return a CryptoResult; the caller words
// failures.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/CryptoResult.h"
#include "core/crypto/OpenSslHandles.h"
#include "core/crypto/SHA.h"

namespace sorvane {

class CKeyPairMaker {
 public:
  CKeyPairMaker() = default;
  CKeyPairMaker(const CKeyPairMaker&) = delete;
  CKeyPairMaker& operator=(const CKeyPairMaker&) = delete;

  // Makes a new key pair, replacing any held one.
  CryptoResult GenerateKeyPair();
  // Writes the public-key file (length word and blob, 152 bytes), replacing an existing file.
  CryptoResult ExportPublicKey(const std::filesystem::path& path);
  // Writes the private-key file (length word, blob, time of writing, creation stamp; 648
  // bytes), replacing an existing file.
  CryptoResult ExportPrivateKey(const std::filesystem::path& path);

  // The blobs of the held key pair, for callers that work from memory.
  CryptoResult PublicBlob(std::vector<uint8_t>& blob);
  CryptoResult PrivateBlob(SecureBuffer& blob);

 private:
  EvpPkeyPtr key_;
  CSHA sha_;  // for the creation stamp of the private-key file
};

}  // namespace sorvane
