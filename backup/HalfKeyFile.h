#pragma once
// The half-key file (".vbky"), both kinds alike, little-endian:
//
//   offset 0, 8 bytes: n, the number of half-key bytes that follow (64-bit count)
//   offset 8, n bytes: the half's 16-bit digits from the lowest upwards, low byte first, up to
//                      and including the highest non-zero digit (n = 2 x significant digits)
//
// Reading checks every length against what the file really holds before anything is taken
// from it, and refuses a file that this layout cannot have produced.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/common/SecureBuffer.h"
#include "core/crypto/BigNum.h"

namespace sorvane {

namespace halfkey {
constexpr size_t kCountOffset = 0;
constexpr size_t kCountSize = 8;
constexpr size_t kDigitsOffset = kCountOffset + kCountSize;
static_assert(kDigitsOffset == 8, "the digits follow the 64-bit count");
// The secret of a half is a private-key file of a few hundred bytes; a half is 8 bytes longer
// than it. Anything beyond this is not a half key and is not read.
constexpr uint64_t kMaxDigitBytes = 64u * 1024u + 16u;
constexpr uint64_t kMaxFileSize = kDigitsOffset + kMaxDigitBytes;
}  // namespace halfkey

enum class HalfKeyStatus {
  Ok,
  Missing,          // no such file
  Unreadable,       // exists but cannot be opened or read, or is not a regular file
  TooLarge,         // larger than any half key can be
  TooShort,         // shorter than the 8-byte count
  CountBeyondFile,  // the count asks for more bytes than the file holds
  TrailingBytes,    // bytes left over after the counted digits
  OddCount,         // the count is not a whole number of 16-bit digits
  Empty,            // no digits at all: a zero half belongs to no key
  TopDigitZero,     // the highest stored digit is zero (not written by this layout)
};

// The whole file image of a half: count and significant digits.
SecureBuffer EncodeHalfKey(const CBigNum& half);

// Takes a half from a file image; half is left untouched unless the result is Ok.
HalfKeyStatus DecodeHalfKey(const uint8_t* data, size_t size, CBigNum& half);

// Reads and decodes a half-key file (at most halfkey::kMaxFileSize bytes are ever read).
HalfKeyStatus ReadHalfKeyFile(const std::filesystem::path& file, CBigNum& half);

// The catalogue text that tells the user why the file could not be used.
std::string HalfKeyStatusText(HalfKeyStatus status, const std::filesystem::path& file);

}  // namespace sorvane
