// CBigNum against OpenSSL's BIGNUM on operands of many sizes. The operands mix random words
// with words that stress carries and quotient estimates (all ones, only the top bit, zero).

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/crypto/BigNum.h"

namespace sorvane {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

Bn ToBn(const CBigNum& x) {
  std::vector<uint8_t> bytes(x.ByteSize() + 1);
  x.ToBytes(bytes.data(), bytes.size());
  return Bn(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

CBigNum FromBn(const BIGNUM* b) {
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(b)) + 1);
  BN_bn2lebinpad(b, bytes.data(), static_cast<int>(bytes.size()));
  return CBigNum::FromBytes(bytes.data(), bytes.size());
}

std::string Hex(const BIGNUM* b) {
  if (BN_is_zero(b)) return "0";
  char* text = BN_bn2hex(b);
  std::string s(text);
  OPENSSL_free(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t first = s.find_first_not_of('0');
  return s.substr(first);
}

class Operands {
 public:
  explicit Operands(uint32_t seed) : rng_(seed) {}

  // A number of exactly `bits` bits (zero for 0), sometimes carrying leading zero limbs.
  CBigNum WithBits(int bits) {
    if (bits == 0) return CBigNum();
    const size_t words = (static_cast<size_t>(bits) + 63) / 64;
    std::vector<uint8_t> bytes(words * 8);
    const bool structured = rng_() % 2 == 0;
    for (size_t w = 0; w < words; ++w) {
      uint64_t v = rng_();
      if (structured) {
        switch (rng_() % 6) {
          case 0:
            v = ~uint64_t{0};
            break;
          case 1:
            v = uint64_t{1} << 63;
            break;
          case 2:
            v = 0;
            break;
          case 3:
            v = (uint64_t{1} << 63) - 1;
            break;
          case 4:
            v = 1;
            break;
          default:
            break;
        }
      }
      for (int i = 0; i < 8; ++i) bytes[w * 8 + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Clear the bits above the length and set the top one.
    const int topBit = bits - 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (int b = 0; b < 8; ++b) {
        const int position = static_cast<int>(i) * 8 + b;
        if (position > topBit) bytes[i] = static_cast<uint8_t>(bytes[i] & ~(1u << b));
      }
    }
    bytes[static_cast<size_t>(topBit / 8)] |= static_cast<uint8_t>(1u << (topBit % 8));
    CBigNum x = CBigNum::FromBytes(bytes.data(), bytes.size());
    x.Normalize();
    if (rng_() % 4 == 0) x.Resize(x.LimbCount() + 4 * static_cast<int32_t>(1 + rng_() % 3));
    return x;
  }

  int Bits(int maximum) { return 1 + static_cast<int>(rng_() % static_cast<uint32_t>(maximum)); }
  uint32_t Next() { return static_cast<uint32_t>(rng_()); }

 private:
  std::mt19937_64 rng_;
};

class BigNumOracle : public ::testing::Test {
 protected:
  std::unique_ptr<BN_CTX, CtxFree> ctx_{BN_CTX_new()};
};

TEST_F(BigNumOracle, MultiplyAddSubtractCompare) {
  Operands ops(1);
  for (int round = 0; round < 1500; ++round) {
    const CBigNum a = ops.WithBits(ops.Bits(4096));
    const CBigNum b = ops.WithBits(round % 10 == 0 ? 0 : ops.Bits(round % 3 == 0 ? 64 : 4096));
    const Bn ba = ToBn(a), bb = ToBn(b);
    Bn expected(BN_new());

    BN_mul(expected.get(), ba.get(), bb.get(), ctx_.get());
    const CBigNum product = a * b;
    ASSERT_EQ(product.ToHex(), Hex(expected.get())) << "round " << round;
    EXPECT_EQ(product.LimbCount(), CBigNum::RoundLimbCount(product.TopLimbIndex() + 1));

    BN_add(expected.get(), ba.get(), bb.get());
    ASSERT_EQ((a + b).ToHex(), Hex(expected.get())) << "round " << round;

    const int order = BN_cmp(ba.get(), bb.get());
    ASSERT_EQ(CBigNum::Compare(a, b), order < 0 ? -1 : (order > 0 ? 1 : 0)) << "round " << round;
    const CBigNum& high = order >= 0 ? a : b;
    const CBigNum& low = order >= 0 ? b : a;
    BN_sub(expected.get(), order >= 0 ? ba.get() : bb.get(), order >= 0 ? bb.get() : ba.get());
    const CBigNum difference = high - low;
    ASSERT_EQ(difference.ToHex(), Hex(expected.get())) << "round " << round;
    EXPECT_EQ(difference.LimbCount(), high.LimbCount());
  }
}

TEST_F(BigNumOracle, DivideGivesExactQuotientAndRemainder) {
  Operands ops(2);
  for (int round = 0; round < 3000; ++round) {
    const int aBits = ops.Bits(4096);
    // Mostly divisors shorter than the dividend, some longer, some one or two words.
    int bBits = ops.Bits(aBits + 64);
    if (round % 5 == 0) bBits = ops.Bits(128);
    const CBigNum a = ops.WithBits(aBits);
    const CBigNum b = ops.WithBits(bBits);
    const Bn ba = ToBn(a), bb = ToBn(b);
    Bn q(BN_new()), r(BN_new());
    ASSERT_TRUE(BN_div(q.get(), r.get(), ba.get(), bb.get(), ctx_.get()));
    CBigNum quotient, remainder;
    CBigNum::Divide(a, b, quotient, remainder);
    ASSERT_EQ(quotient.ToHex(), Hex(q.get())) << "round " << round;
    ASSERT_EQ(remainder.ToHex(), Hex(r.get())) << "round " << round;
    ASSERT_EQ((a % b).ToHex(), Hex(r.get())) << "round " << round;
  }
}

TEST_F(BigNumOracle, DivideWhereTheQuotientEstimateOvershoots) {
  // Dividends just below a multiple of the divisor whose second word is large: the estimate
  // from the top words is too high and the algorithm has to add the divisor back.
  Operands ops(3);
  for (int round = 0; round < 500; ++round) {
    const CBigNum b = ops.WithBits(128 + ops.Bits(1024));
    const CBigNum q = ops.WithBits(ops.Bits(512));
    CBigNum a = b * q;
    a.Decrement();
    CBigNum quotient, remainder;
    CBigNum::Divide(a, b, quotient, remainder);
    CBigNum expectedQuotient = q;
    expectedQuotient.Decrement();
    ASSERT_EQ(quotient, expectedQuotient) << "round " << round;
    CBigNum expectedRemainder = b;
    expectedRemainder.Decrement();
    ASSERT_EQ(remainder, expectedRemainder) << "round " << round;
  }
}

TEST_F(BigNumOracle, ShiftsBothWays) {
  Operands ops(4);
  for (int round = 0; round < 1000; ++round) {
    const CBigNum a = ops.WithBits(round % 20 == 0 ? 0 : ops.Bits(4096));
    const int s = static_cast<int>(ops.Next() % 4200);
    const Bn ba = ToBn(a);
    Bn left(BN_new()), right(BN_new());
    BN_lshift(left.get(), ba.get(), s);
    BN_rshift(right.get(), ba.get(), s);
    ASSERT_EQ((a << s).ToHex(), Hex(left.get())) << "round " << round << " shift " << s;
    ASSERT_EQ((a >> -s).ToHex(), Hex(left.get())) << "round " << round << " shift " << s;
    ASSERT_EQ((a >> s).ToHex(), Hex(right.get())) << "round " << round << " shift " << s;
    ASSERT_EQ((a << -s).ToHex(), Hex(right.get())) << "round " << round << " shift " << s;
  }
}

TEST_F(BigNumOracle, PowerModOnKeySizedOperands) {
  Operands ops(5);
  for (int round = 0; round < 60; ++round) {
    CBigNum modulus = ops.WithBits(1024);
    if (round % 4 == 3) modulus <<= 1;  // even moduli take the plain binary method
    CBigNum base = ops.WithBits(round % 3 == 0 ? 1100 : ops.Bits(1024));  // sometimes > modulus
    const CBigNum exponent = ops.WithBits(ops.Bits(1024));
    const Bn bb = ToBn(base), be = ToBn(exponent), bm = ToBn(modulus);
    Bn expected(BN_new());
    ASSERT_TRUE(BN_mod_exp(expected.get(), bb.get(), be.get(), bm.get(), ctx_.get()));
    const CBigNum result = CBigNum::PowerMod(base, exponent, modulus);
    ASSERT_EQ(result.ToHex(), Hex(expected.get())) << "round " << round;
    EXPECT_EQ(result.LimbCount(), CBigNum::RoundLimbCount(result.TopLimbIndex() + 1));
  }
}

TEST_F(BigNumOracle, PowerModOnSmallAndUnevenSizes) {
  Operands ops(6);
  for (int round = 0; round < 400; ++round) {
    const CBigNum modulus = ops.WithBits(ops.Bits(700));
    const CBigNum base = ops.WithBits(static_cast<int>(ops.Next() % 800));
    const CBigNum exponent = ops.WithBits(ops.Bits(round % 2 == 0 ? 20 : 300));
    const Bn bb = ToBn(base), be = ToBn(exponent), bm = ToBn(modulus);
    Bn expected(BN_new());
    ASSERT_TRUE(BN_mod_exp(expected.get(), bb.get(), be.get(), bm.get(), ctx_.get()));
    ASSERT_EQ(CBigNum::PowerMod(base, exponent, modulus).ToHex(), Hex(expected.get()))
        << "round " << round;
  }
}

TEST_F(BigNumOracle, HexTextRoundTrip) {
  Operands ops(7);
  for (int round = 0; round < 300; ++round) {
    const CBigNum a = ops.WithBits(ops.Bits(4096));
    const Bn ba = ToBn(a);
    std::string text = Hex(ba.get());
    EXPECT_EQ(a.ToHex(), text);
    if (round % 2 == 0) {
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(CBigNum::FromHex("0x" + text), a) << "round " << round;
    EXPECT_EQ(FromBn(ba.get()), a) << "round " << round;
  }
}

}  // namespace
}  // namespace sorvane
