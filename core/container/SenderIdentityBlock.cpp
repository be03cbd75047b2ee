/*
 * Encodes and decodes the 80-byte name and mail block through NameMailRecord. Cipher transforms it
 * in place with the body's cipher instance, so it has to follow the body on that same instance.
 */
#include "core/container/SenderIdentityBlock.h"

#include "core/crypto/StreamCipher.h"

namespace sorvane {

std::array<uint8_t, SenderIdentity::kSize> SenderIdentity::Encode() const {
  std::array<uint8_t, kSize> block{};
  NameMailRecord::Store(block.data(), name, mail);
  return block;
}

SenderIdentity SenderIdentity::Decode(const uint8_t* plain) {
  SenderIdentity s;
  s.name = NameMailRecord::LoadName(plain);
  s.mail = NameMailRecord::LoadMail(plain);
  return s;
}

void SenderIdentity::Cipher(CStreamCipher& bodyCipher, uint8_t* block) {
  bodyCipher.CryptBuffer(block, static_cast<int32_t>(kSize), block);
}

}  // namespace sorvane
