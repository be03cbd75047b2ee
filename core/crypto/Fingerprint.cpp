/*
 * Computes a 64-bit CRC-style fingerprint from a 256-entry lookup table that is built at compile
 * time. FingerprintUpdate can be called several times on one state to hash data in pieces.
 * FingerprintFinal inverts the register without changing the state, so more data can still be
 * added afterwards.
 */
#include "core/crypto/Fingerprint.h"

#include <array>

#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

constexpr uint64_t kPolynomial = 0x42F0E1EBA9EA3693ull;

constexpr std::array<uint64_t, 256> MakeTable() {
  std::array<uint64_t, 256> table{};
  for (uint64_t i = 0; i < 256; ++i) {
    // Each entry is the byte run through eight shift-and-reduce steps from the top of the
    // register. For i = 1, bit 56 reaches bit 63 after seven shifts, and the eighth shift leaves 0
    // ^ polynomial.
    uint64_t reg = i << 56;
    for (int bit = 0; bit < 8; ++bit)
      reg = (reg & (1ull << 63)) ? (reg << 1) ^ kPolynomial : reg << 1;
    table[i] = reg;
  }
  return table;
}

constexpr std::array<uint64_t, 256> kTable = MakeTable();
static_assert(kTable[1] == kPolynomial, "entry 1 is the polynomial itself");

}  // namespace

void FingerprintUpdate(FingerprintState& state, const uint8_t* data, size_t length) {
  uint64_t reg = state.reg;
  // The top register byte XORed with the input byte picks the table entry, which replaces those
  // eight bits after the register shifts left by one byte.
  for (size_t i = 0; i < length; ++i) reg = (reg << 8) ^ kTable[(reg >> 56) ^ data[i]];
  state.reg = reg;
}

uint64_t FingerprintFinal(const FingerprintState& state) { return ~state.reg; }

uint64_t Fingerprint(const uint8_t* data, size_t length) {
  FingerprintState state;
  FingerprintUpdate(state, data, length);
  return FingerprintFinal(state);
}

void StoreFingerprint(uint8_t* out, uint64_t fingerprint) { StoreU64(out, fingerprint); }

uint64_t LoadFingerprint(const uint8_t* in) { return LoadU64(in); }

}  // namespace sorvane
