#pragma once
// CKeyPairMaker: makes a user's RSA-1024 key pair (public exponent 65537) and writes the
// public-key file and the private-key file. Failures are shown as the system text alone.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/common/UserInterface.h"
#include "core/crypto/OpenSslHandles.h"
#include "core/crypto/SHA.h"

namespace sorvane {

class CKeyPairMaker {
 public:
  explicit CKeyPairMaker(IUserInterface& ui);
  CKeyPairMaker(const CKeyPairMaker&) = delete;
  CKeyPairMaker& operator=(const CKeyPairMaker&) = delete;

  // Makes a new key pair, replacing any held one. 1, or 0 after a report.
  int GenerateKeyPair();
  // Writes the public-key file (length word and blob, 152 bytes), replacing an existing file.
  // Non-zero on success, 0 after a report.
  int ExportPublicKey(const std::filesystem::path& path);
  // Writes the private-key file (length word, blob, time of writing, creation stamp; 648
  // bytes), replacing an existing file. Non-zero on success, 0 after a report.
  int ExportPrivateKey(const std::filesystem::path& path);

  // The blobs of the held key pair, for callers that work from memory. 1, or 0 after a report.
  int PublicBlob(std::vector<uint8_t>& blob);
  int PrivateBlob(SecureBuffer& blob);

 private:
  void Report(const std::string& systemText);

  IUserInterface& ui_;
  EvpPkeyPtr key_;
  CSHA sha_;  // for the creation stamp of the private-key file
};

}  // namespace sorvane
