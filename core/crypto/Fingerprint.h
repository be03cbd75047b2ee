#pragma once
// The 64-bit key fingerprint: CRC-64 with the ECMA-182 polynomial, not reflected, register
// preset to all ones and the result XORed with all ones. Stored as 8 bytes, low 32-bit word
// first (that is, little-endian 64-bit).

#include <cstddef>
#include <cstdint>

namespace sorvane {

struct FingerprintState {
  uint64_t reg = ~uint64_t{0};
};

void FingerprintUpdate(FingerprintState& state, const uint8_t* data, size_t length);
uint64_t FingerprintFinal(const FingerprintState& state);
uint64_t Fingerprint(const uint8_t* data, size_t length);

// The 8-byte stored form and back.
void StoreFingerprint(uint8_t* out, uint64_t fingerprint);
uint64_t LoadFingerprint(const uint8_t* in);

}  // namespace sorvane
