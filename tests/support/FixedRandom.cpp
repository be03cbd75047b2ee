/*
 * Installs FixedRandom as the program's random source on construction and puts the previous source
 * back on destruction. Between the two it fills buffers with seed-based bytes.
 */
#include "tests/support/FixedRandom.h"

namespace sorvane::test {

FixedRandom::FixedRandom(uint8_t seed) : seed_(seed), previous_(SetCurrentRandom(this)) {}

FixedRandom::~FixedRandom() { SetCurrentRandom(previous_); }

void FixedRandom::Fill(uint8_t* out, size_t size) {
  // seed_ + i is computed as int and truncated, so with seed 0xA5 byte 91 wraps to 0x00.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed_ + i);
}

}  // namespace sorvane::test
