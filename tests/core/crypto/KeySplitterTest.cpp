// The two-share split: shares checked against OpenSSL arithmetic, the multiplier's length,
// recovery, and the behaviour with a broken or degenerate input.

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "core/crypto/KeySplitter.h"
#include "platform/RandomSource.h"

namespace sorvane {
namespace {

// The evaluation points of the backup: a 64-bit constant and a 56-bit installation value.
const char kPointA[] = "0x9999999999999999";
const char kPointB[] = "0x3a7bd3e2360a3d";

// The same seed always gives the same bytes, so each size yields a repeatable secret. Setting the
// low bit keeps the last byte non-zero.
CBigNum SecretOfSize(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(bytes);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  if (!data.empty()) data.back() |= 1;  // a fixed length
  return CBigNum::FromBytes(data.data(), data.size());
}

// share == r * x + s, computed by OpenSSL.
bool ShareMatches(const CBigNum& share, const CBigNum& r, const CBigNum& x, const CBigNum& s) {
  // Converts through a little-endian buffer one byte longer than ByteSize. The caller frees each
  // BIGNUM at the end.
  auto toBn = [](const CBigNum& v) {
    std::vector<uint8_t> bytes(v.ByteSize() + 1);
    v.ToBytes(bytes.data(), bytes.size());
    return BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
  };
  BIGNUM* bs = toBn(share);
  BIGNUM* br = toBn(r);
  BIGNUM* bx = toBn(x);
  BIGNUM* bsec = toBn(s);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* expected = BN_new();
  // BN_mul and BN_add compute r · x + s independently of CBigNum's own arithmetic.
  BN_mul(expected, br, bx, ctx);
  BN_add(expected, expected, bsec);
  const bool same = BN_cmp(expected, bs) == 0;
  for (BIGNUM* b : {bs, br, bx, bsec, expected}) BN_free(b);
  BN_CTX_free(ctx);
  return same;
}

TEST(KeySplitter, SharesAreRxPlusSecretAndRecoverTheSecret) {
  const CKeySplitter fixed(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointB));
  const CKeySplitter drawn;
  // Secret sizes in bytes, among them the 648-byte private-key file and odd lengths.
  for (size_t bytes : {1u, 2u, 3u, 9u, 64u, 647u, 648u, 1200u}) {
    for (const CKeySplitter* splitter : {&fixed, &drawn}) {
      const CBigNum secret = SecretOfSize(bytes, static_cast<uint32_t>(bytes));
      CBigNum share1, share2, r;
      splitter->Split(secret, share1, share2, r);
      // The multiplier is drawn with exactly one bit fewer than the secret.
      EXPECT_EQ(r.BitLength(), secret.BitLength() - 1) << bytes;
      EXPECT_TRUE(ShareMatches(share1, r, splitter->X1(), secret)) << bytes;
      EXPECT_TRUE(ShareMatches(share2, r, splitter->X2(), secret)) << bytes;
      CBigNum recovered;
      ASSERT_TRUE(splitter->Recover(share1, share2, recovered)) << bytes;
      EXPECT_EQ(recovered, secret) << bytes;
      // The shares may be given the other way round to a splitter with swapped points.
      const CKeySplitter swapped(splitter->X2(), splitter->X1());
      ASSERT_TRUE(swapped.Recover(share2, share1, recovered)) << bytes;
      EXPECT_EQ(recovered, secret) << bytes;
    }
  }
}

TEST(KeySplitter, EveryBackupDrawsANewMultiplier) {
  const CKeySplitter splitter(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointB));
  const CBigNum secret = SecretOfSize(648, 5);
  CBigNum a1, a2, b1, b2;
  splitter.Split(secret, a1, a2);
  splitter.Split(secret, b1, b2);
  EXPECT_NE(a1, b1);
  EXPECT_NE(a2, b2);
  // A 648-byte secret: shares are about 64 bits longer.
  EXPECT_LE(a1.BitLength(), secret.BitLength() + 64);
  EXPECT_GE(a1.BitLength(), secret.BitLength() + 60);
  // A default-constructed splitter draws its own point, so two of them differ.
  EXPECT_NE(CKeySplitter().X1(), CKeySplitter().X1());
}

TEST(KeySplitter, RecoverRejectsSharesThatDoNotBelongTogether) {
  const CKeySplitter splitter(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointB));
  const CBigNum secret = SecretOfSize(100, 9);
  CBigNum share1, share2;
  splitter.Split(secret, share1, share2);
  // Starting from a known value shows that a refused Recover leaves its output unchanged.
  const CBigNum unchanged(0x5A5Au);
  const CBigNum other = SecretOfSize(100, 10);
  CBigNum o1, o2;
  splitter.Split(other, o1, o2);
  const struct {
    CBigNum first, second;
  } cases[] = {
      {share1 + CBigNum(1), share2},  // inexact division
      {share2, share1},               // shares swapped: difference of the wrong sign
      {share1, o2},                   // halves of two different secrets
      {CBigNum(), share2},
  };
  for (const auto& c : cases) {
    CBigNum recovered = unchanged;
    EXPECT_FALSE(splitter.Recover(c.first, c.second, recovered));
    EXPECT_EQ(recovered, unchanged);
  }
  // With equal points, the two shares differ only if the secrets do, so Recover must refuse.
  const CKeySplitter samePoints(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointA));
  CBigNum recovered;
  EXPECT_FALSE(samePoints.Recover(share1, share1, recovered));
}

TEST(KeySplitter, TinySecretsDoNotHang) {
  const CKeySplitter splitter(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointB));
  for (uint32_t value : {0u, 1u}) {
    CBigNum share1, share2, r;
    // For a 0- or 1-bit secret the only multiplier one bit shorter is zero. Split has to accept
    // that value instead of drawing again.
    splitter.Split(CBigNum(value), share1, share2, r);
    EXPECT_TRUE(r.IsZero());
    EXPECT_EQ(share1, CBigNum(value));
  }
}

class ZeroRandom : public IRandomSource {
 public:
  // Installs itself as the current random source and restores the previous one when destroyed, so
  // it only affects the scope where it lives.
  ZeroRandom() { previous_ = SetCurrentRandom(this); }
  ~ZeroRandom() override { SetCurrentRandom(previous_); }
  void Fill(uint8_t* out, size_t size) override {
    for (size_t i = 0; i < size; ++i) out[i] = 0;
  }

 private:
  IRandomSource* previous_ = nullptr;
};

TEST(KeySplitter, ARandomSourceGivingOnlyZerosIsAnErrorNotAHang) {
  const CKeySplitter splitter(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointB));
  const CBigNum secret = SecretOfSize(64, 3);
  ZeroRandom zeros;
  CBigNum share1, share2;
  // A source of zeros can never give a non-zero multiplier, so Split must throw instead of drawing
  // forever.
  EXPECT_THROW(splitter.Split(secret, share1, share2), std::runtime_error);
}

TEST(KeySplitter, ReleaseDropsThePoints) {
  CKeySplitter splitter(CBigNum::FromHex(kPointA), CBigNum::FromHex(kPointB));
  EXPECT_TRUE(splitter.IsHeld());
  splitter.Release();
  EXPECT_FALSE(splitter.IsHeld());
  // Release clears both points to zero as well as dropping the held state.
  EXPECT_TRUE(splitter.X1().IsZero());
  EXPECT_TRUE(splitter.X2().IsZero());
}

}  // namespace
}  // namespace sorvane
