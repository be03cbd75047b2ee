/*
 * Builds the private key once from its blob and records the public blob's fingerprint; a failed
 * Prepare leaves the object not Ready with fingerprint 0.
 */
#include "core/crypto/OwnSlotKey.h"

#include "core/crypto/Fingerprint.h"
#include "core/crypto/KeyBlob.h"

namespace sorvane {

CryptoResult COwnSlotKey::Prepare(const uint8_t* publicBlob, size_t publicSize,
                                  const uint8_t* privateBlob, size_t privateSize) {
  key_.reset();
  fingerprint_ = 0;
  CryptoResult result;
  EvpPkeyPtr key = KeyFromBlob(privateBlob, privateSize, result);
  if (!key) return result;
  fingerprint_ = Fingerprint(publicBlob, publicSize);
  key_ = std::move(key);
  return CryptoResult();
}

}  // namespace sorvane
