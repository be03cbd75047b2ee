/*
 * Makes key tags by enciphering a public-key blob under the fixed key-tag key and fingerprinting
 * the enciphered copy. SenderKeyTag keeps only the low 32 bits of that 64-bit value.
 */
#include "core/keystore/KeyTag.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/StreamCipher.h"
#include "core/keystore/FixedValues.h"

namespace sorvane {

uint64_t KeyTagFingerprint(const uint8_t* blob, size_t size) {
  // CryptBuffer takes an int32_t length, so a larger size is refused before the cast.
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("key blob too large for a key tag");
  std::vector<uint8_t> scrambled(size);
  CStreamCipher cipher;
  cipher.SetWordCount(CStreamCipher::kWordCount);
  cipher.SetKey(fixed::kKeyTagKey);
  cipher.CryptBuffer(blob, static_cast<int32_t>(size), scrambled.data());
  cipher.Clear(false);
  return Fingerprint(scrambled.data(), scrambled.size());
}

uint32_t SenderKeyTag(const uint8_t* blob, size_t size) {
  return static_cast<uint32_t>(KeyTagFingerprint(blob, size) & 0xFFFFFFFFu);
}

}  // namespace sorvane
