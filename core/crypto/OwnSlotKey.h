#pragma once
// COwnSlotKey: the reader's key pair as the slot search needs it: the fingerprint of the
// public-key blob (which slots were made for this reader) and the private key ready for RSA
// decryption. Making the private key from its blob costs more than the decryption itself, so a
// job makes it once and opens every container with it. The provider wipes the key's secret
// numbers when it is released.

#include <cstddef>
#include <cstdint>

#include "core/crypto/CryptoResult.h"
#include "core/crypto/OpenSslHandles.h"

namespace sorvane {

class COwnSlotKey {
 public:
  // From the blobs of the two key files (what follows their length words): the key's failure
  // when the private blob holds no usable key.
  CryptoResult Prepare(const uint8_t* publicBlob, size_t publicSize, const uint8_t* privateBlob,
                       size_t privateSize);

  bool Ready() const { return key_ != nullptr; }
  uint64_t PublicFingerprint() const { return fingerprint_; }
  EVP_PKEY* PrivateKey() const { return key_.get(); }

 private:
  uint64_t fingerprint_ = 0;
  EvpPkeyPtr key_;
};

}  // namespace sorvane
