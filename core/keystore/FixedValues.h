#pragma once
// Fixed values of the program that every container and auth key depends on. They are part of
// the file formats: changing any of them makes existing auth keys, recipient lists and
// containers unreadable, so they never change.

#include <cstddef>
#include <cstdint>

namespace sorvane::fixed {

// Mixed into the identity buffer of every KeyIdentityDigest (19 bytes, no terminator).
inline constexpr size_t kIdentityConstantSize = 19;
inline constexpr uint8_t kIdentityConstant[kIdentityConstantSize] = {
    'S', 'O', 'R', 'V', 'A', 'N', 'E', '-', 'I', 'D', 'E', 'N', 'T', 'I', 'T', 'Y', '-', '0', '1'};

// The eight key words under which a public-key blob is enciphered once before its key tag
// fingerprint is taken (sender key tag of a slot, recipient-list entries). Each word is below
// 2^20.
inline constexpr uint32_t kKeyTagKey[8] = {0x3A5C1, 0x8E27D, 0x1F4B9, 0xC6D03,
                                           0x5B8E7, 0x0D2F5, 0xA7193, 0x64C2B};
constexpr bool KeyTagKeyWordsBelow2To20() {
  for (uint32_t word : kKeyTagKey) {
    if (word >= (1u << 20)) return false;
  }
  return true;
}
static_assert(KeyTagKeyWordsBelow2To20(), "key tag key words are below 2^20");

// Size of the machine-value buffer that the creator token digests.
inline constexpr size_t kCreatorBufferSize = 256;

}  // namespace sorvane::fixed
