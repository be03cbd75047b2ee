#pragma once
// Key tags: a public-key blob enciphered once under the program's fixed key-tag key, then
// fingerprinted. Recipient lists keep the 64-bit value; a slot carries its low 32 bits as the
// sender key tag, so a reader can tell which known key made the container.

#include <cstddef>
#include <cstdint>

namespace sorvane {

// The 64-bit key tag fingerprint of a public-key blob (the bytes after a key file's length
// word). Blobs larger than 2^31 - 1 bytes are not key blobs: they raise std::length_error.
uint64_t KeyTagFingerprint(const uint8_t* blob, size_t size);

// The sender key tag stored at slot offset 252: the low 32 bits of the key tag fingerprint.
uint32_t SenderKeyTag(const uint8_t* blob, size_t size);

}  // namespace sorvane
