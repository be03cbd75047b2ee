#pragma once
// The arithmetic route for unwrapping a container's session key: used when the reader holds
// the private key as hex text instead of as a provider key. It is a textbook RSA decryption
// (modular exponentiation, no padding) done with CBigNum.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvane {

constexpr size_t kWrappedSessionKeySize = 128;
constexpr size_t kSessionKeyWords = 8;

// wrapped: the 128 wrapped-key bytes of the reader's slot record, least significant first.
// modulusHex, exponentHex: the key pair's modulus and private exponent as hex text, most
// significant digit first (256 lower-case digits each for the system's 1024-bit keys).
// Computes M = C^d mod n with C the wrapped bytes read as one number, writes M as 128 bytes
// most significant first and returns in sessionKey the first 32 of them as eight little-endian
// 32-bit words. No padding is checked.
//
// Raises aError: kind 5 for a non-hex character in a text, kind 3 for a zero modulus, kind 6 when
// M does not fit in 128 bytes (a modulus longer than 1024 bits). Every intermediate copy of the
// key material is wiped.
void ArithmeticUnwrap(const uint8_t (&wrapped)[kWrappedSessionKeySize],
                      const std::string& modulusHex, const std::string& exponentHex,
                      uint32_t (&sessionKey)[kSessionKeyWords]);

}  // namespace sorvane
