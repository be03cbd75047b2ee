#pragma once
// COwnSlotKey: the reader's key pair as the slot search needs it: the fingerprint of the
// public-key blob (which slots were made for this reader) and the private key ready for RSA
// decryption. Making the private key from its blob costs more than the decryption itself, so a
// job makes it once and opens every container with it. The provider wipes the key's secret
// numbers when it is released.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/common/SecureBuffer.h"
#include "core/crypto/CryptoResult.h"
#include "core/crypto/OpenSslHandles.h"

namespace sorvane {

class COwnSlotKey {
 public:
  // From the images of the two key files (length word and blob): KeyFileDamaged (naming the
  // file's path, when given) or the key's failure.
  CryptoResult Prepare(const uint8_t* publicImage, size_t publicSize,
                       const std::filesystem::path& publicPath, const uint8_t* privateImage,
                       size_t privateSize, const std::filesystem::path& privatePath);
  // The same from the key files (KeyFileUnreadable when one cannot be read).
  CryptoResult PrepareFromFiles(const std::filesystem::path& publicKeyFile,
                                const std::filesystem::path& privateKeyFile);

  bool Ready() const { return key_ != nullptr; }
  uint64_t PublicFingerprint() const { return fingerprint_; }
  EVP_PKEY* PrivateKey() const { return key_.get(); }

 private:
  // Takes the two blobs when read succeeded; otherwise forgets any key and returns read.
  CryptoResult FromBlobs(CryptoResult read, const SecureBuffer& publicBlob,
                         const SecureBuffer& privateBlob);

  uint64_t fingerprint_ = 0;
  EvpPkeyPtr key_;
};

}  // namespace sorvane
