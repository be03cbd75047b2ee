#include <gtest/gtest.h>

#include <cstring>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/SHA.h"
#include "core/crypto/StreamCipher.h"

namespace sorvane {
namespace {

TEST(CheckValues, CipherStepMode3) {
  CStreamCipher cipher;
  cipher.SetWordCount(8);
  uint32_t state[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  cipher.Step(state);
  const uint32_t expected[8] = {0x0D0747F2, 0x6D0C00FB, 0xA1A5768C, 0x7B788663,
                                0xFEE821EB, 0x48AA8AFF, 0xE82B9127, 0x176C0542};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(state[i], expected[i]) << "word " << i;
}

TEST(CheckValues, FingerprintOf123456789) {
  const char* text = "123456789";
  EXPECT_EQ(Fingerprint(reinterpret_cast<const uint8_t*>(text), 9), 0x62EC59E3F1A4F00Aull);
  EXPECT_EQ(Fingerprint(nullptr, 0), 0u);
}

}  // namespace
}  // namespace sorvane
