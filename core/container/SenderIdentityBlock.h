#pragma once
// The sender identity block that follows the body when the format flags have the sender bit:
// 80 enciphered bytes (sender name 20, e-mail address 60) and then the sender's public-key
// file copied verbatim (u32 length L, L blob bytes). The 80 bytes are enciphered by the body's
// cipher instance, continuing its keystream directly after the body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/container/ContainerText.h"

namespace sorvane {

class CStreamCipher;

struct SenderIdentity {
  static constexpr size_t kSize = NameMailRecord::kSize;  // 80 enciphered bytes
  static constexpr size_t kKeyFileOffset = kSize;         // then the key file
  static constexpr size_t kKeyLengthSize = 4;             // its u32 length word
  // Public-key blobs are 148 bytes; a length above this marks a damaged block.
  static constexpr uint32_t kMaxKeyBlobLength = 4096;

  std::string name;  // UTF-8; stored as at most 19 bytes of code page 932
  std::string mail;  // UTF-8; stored as at most 59 bytes of code page 932

  std::array<uint8_t, kSize> Encode() const;           // the plain 80 bytes
  static SenderIdentity Decode(const uint8_t* plain);  // reads kSize plain bytes

  // Enciphers (writing) or deciphers (reading) the 80 bytes with the body's cipher instance:
  // one buffer call, which takes four steps and leaves the fifth block unconsumed.
  static void Cipher(CStreamCipher& bodyCipher, uint8_t* block);
};

}  // namespace sorvane
