// The arithmetic unwrap against a real RSA-1024 key made by OpenSSL: a block whose first 32
// bytes are a known session key is encrypted raw (no padding), stored most significant byte
// first as the slot holds it, and unwrapped from the key's hex texts.

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <random>
#include <string>

#include "core/crypto/ArithmeticUnwrap.h"
#include "core/crypto/BigNum.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

// 256 lower-case hex digits, most significant byte first.
std::string KeyHex(const BIGNUM* b) {
  uint8_t bytes[128];
  EXPECT_EQ(BN_bn2binpad(b, bytes, sizeof bytes), 128);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t v : bytes) {
    text.push_back(kDigits[v >> 4]);
    text.push_back(kDigits[v & 15]);
  }
  return text;
}

class ArithmeticUnwrapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    ASSERT_NE(key_, nullptr);
    BIGNUM* n = nullptr;
    BIGNUM* d = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_RSA_N, &n), 1);
    ASSERT_EQ(EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_RSA_D, &d), 1);
    modulusHex_ = KeyHex(n);
    exponentHex_ = KeyHex(d);
    BN_free(n);
    BN_clear_free(d);
  }
  static void TearDownTestSuite() {
    EVP_PKEY_free(key_);
    key_ = nullptr;
  }

  // Raw RSA encryption of a 128-byte block (most significant byte first in and out).
  static void Encrypt(const uint8_t (&block)[128], uint8_t (&out)[128]) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key_, nullptr);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
    size_t size = sizeof out;
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, out, &size, block, sizeof block), 1);
    ASSERT_EQ(size, 128u);
    EVP_PKEY_CTX_free(ctx);
  }

  static EVP_PKEY* key_;
  static std::string modulusHex_;
  static std::string exponentHex_;
};

EVP_PKEY* ArithmeticUnwrapTest::key_ = nullptr;
std::string ArithmeticUnwrapTest::modulusHex_;
std::string ArithmeticUnwrapTest::exponentHex_;

TEST_F(ArithmeticUnwrapTest, RecoversTheSessionKeyOfARawEncryptedBlock) {
  std::mt19937 rng(11);
  // Random blocks, blocks whose key starts with zero bytes (M shorter than 128 bytes), and
  // a block that is zero apart from its last byte.
  for (int round = 0; round < 12; ++round) {
    uint8_t block[128];
    for (uint8_t& b : block) b = static_cast<uint8_t>(rng());
    block[0] &= 0x7F;  // below the modulus, whose top bit is set
    if (round % 3 == 1) std::memset(block, 0, 5);
    if (round == 11) {
      std::memset(block, 0, sizeof block);
      block[127] = 1;
    }
    uint8_t slot[128];
    Encrypt(block, slot);

    uint32_t key[kSessionKeyWords] = {};
    ArithmeticUnwrap(slot, modulusHex_, exponentHex_, key);
    for (size_t i = 0; i < kSessionKeyWords; ++i) {
      EXPECT_EQ(key[i], LoadU32(block + 4 * i)) << "round " << round << " word " << i;
    }
  }
}

TEST_F(ArithmeticUnwrapTest, UpperCaseKeyTextsGiveTheSameKey) {
  uint8_t block[128] = {};
  for (size_t i = 0; i < 32; ++i) block[i] = static_cast<uint8_t>(i + 1);
  uint8_t slot[128];
  Encrypt(block, slot);
  std::string upperModulus = modulusHex_;
  for (char& c : upperModulus) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  uint32_t key[kSessionKeyWords] = {};
  ArithmeticUnwrap(slot, upperModulus, exponentHex_, key);
  EXPECT_EQ(key[0], 0x04030201u);
  EXPECT_EQ(key[7], 0x201F1E1Du);
}

TEST_F(ArithmeticUnwrapTest, BrokenKeyTextsRaiseTheirKinds) {
  uint8_t slot[128];
  for (size_t i = 0; i < sizeof slot; ++i) slot[i] = static_cast<uint8_t>(i * 7 + 3);
  uint32_t key[kSessionKeyWords] = {};
  const struct {
    std::string modulus, exponent;
    int32_t kind;
  } cases[] = {
      {std::string(256, '0'), exponentHex_, aError::kDivisionByZero},
      {modulusHex_, exponentHex_.substr(0, 100) + "g" + exponentHex_.substr(101),
       aError::kNotHexDigit},
      {modulusHex_.substr(0, 255) + " ", exponentHex_, aError::kNotHexDigit},
      // A 1101-bit modulus lets M outgrow the 128-byte area: refused, nothing overrun.
      {"2" + std::string(275, '0') + "1", "2", aError::kDestinationTooSmall},
  };
  for (const auto& c : cases) {
    try {
      ArithmeticUnwrap(slot, c.modulus, c.exponent, key);
      ADD_FAILURE() << "no aError for kind " << c.kind;
    } catch (const aError& e) {
      EXPECT_EQ(e.kind, c.kind);
    }
  }
}

}  // namespace
}  // namespace sorvane
