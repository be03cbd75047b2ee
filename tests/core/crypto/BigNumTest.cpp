// Behaviour of CBigNum that the arithmetic does not show by value alone: limb counts, parsing
// rules, error kinds, byte images, random draws.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/BigNum.h"
#include "platform/RandomSource.h"

namespace sorvane {
namespace {

// Runs the action and requires it to throw an aError whose kind, operation and byteCount all
// match. An action that returns normally is recorded with ADD_FAILURE rather than aborting, so the
// rest of the calling test still runs. Only a lambda without captures converts to the function
// pointer parameter.
void ExpectError(int32_t kind, int32_t operation, int32_t byteCount, void (*action)()) {
  try {
    action();
    ADD_FAILURE() << "no aError raised";
  } catch (const aError& e) {
    EXPECT_EQ(e.kind, kind);
    EXPECT_EQ(e.operation, operation);
    EXPECT_EQ(e.byteCount, byteCount);
  }
}

// Copies all LimbCount() limbs starting at Limbs(), limb 0 first, so a comparison also sees the
// zero high limbs that pad the stored width.
std::vector<uint16_t> LimbsOf(const CBigNum& x) {
  return std::vector<uint16_t>(x.Limbs(), x.Limbs() + x.LimbCount());
}

TEST(BigNum, RoundingRuleForLimbCounts) {
  const struct {
    int32_t wanted, rounded;
  } cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {64, 64}, {65, 68}, {-3, 4}};
  // The table pins the rounding rule: counts round up to a multiple of 4 with a minimum of 4. So 5
  // becomes 8, 65 becomes 68, and 0 or -3 become 4.
  for (const auto& c : cases) {
    EXPECT_EQ(CBigNum::RoundLimbCount(c.wanted), c.rounded) << c.wanted;
    EXPECT_EQ(CBigNum(c.wanted, 0xABCD).LimbCount(), c.rounded) << c.wanted;
  }
  EXPECT_EQ(LimbsOf(CBigNum(5, 0x1234)), std::vector<uint16_t>(8, 0x1234));
}

TEST(BigNum, ConstructionFromValue) {
  EXPECT_EQ(LimbsOf(CBigNum()), (std::vector<uint16_t>{0, 0, 0, 0}));
  // The 32-bit value is split low half first, so limb 0 is 0xBEEF and limb 1 is 0xDEAD, padded
  // with zero limbs to the minimum of 4.
  EXPECT_EQ(LimbsOf(CBigNum(0xDEADBEEFu)), (std::vector<uint16_t>{0xBEEF, 0xDEAD, 0, 0}));
}

TEST(BigNum, ParseHexText) {
  const struct {
    const char* text;
    const char* value;  // lower-case, no leading zeros
    int32_t limbs;
  } cases[] = {
      {"", "0", 4},
      {"0x", "0", 4},
      {"0X", "0", 4},
      {"+1F", "1f", 4},
      {"-1F", "1f", 4},
      {"-0x1f", "1f", 4},
      {"0001", "1", 4},
      {"FFFFffffFFFFffff", "ffffffffffffffff", 4},
      {"10000000000000000", "10000000000000000", 8},   // 17 digits
      {"000000000000000000000000000000001", "1", 12},  // 33 digits: leading zeros keep limbs
      {"123456789abcdef0123", "123456789abcdef0123", 8},
  };
  // The limb count follows the digit count, not the value. 17 digits need 5 limbs, rounded to 8,
  // and 33 digits need 9, rounded to 12. One sign and one 0x prefix are accepted and the sign is
  // dropped, so "-1F" reads as 1f. Empty text reads as zero.
  for (const auto& c : cases) {
    const CBigNum x = CBigNum::FromHex(c.text);
    EXPECT_EQ(x.ToHex(), c.value) << c.text;
    EXPECT_EQ(x.LimbCount(), c.limbs) << c.text;
  }
  // Digits are taken from the end: the last four form limb 0.
  EXPECT_EQ(LimbsOf(CBigNum::FromHex("123456789")),
            (std::vector<uint16_t>{0x6789, 0x2345, 0x1, 0}));
}

TEST(BigNum, ParseRejectsNonHexCharacters) {
  // Each text breaks the accepted form somewhere: a second sign, a second prefix, a bare "x", a
  // space or a trailing newline. Every one must report kNotHexDigit from kOpParse with byteCount
  // 0.
  for (const char* text : {"12G4", "G", "x", "1 2", "+-1", "0x0x1", "12345678g", "1F\n"}) {
    try {
      CBigNum::FromHex(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const aError& e) {
      EXPECT_EQ(e.kind, aError::kNotHexDigit) << text;
      EXPECT_EQ(e.operation, aError::kOpParse) << text;
      EXPECT_EQ(e.byteCount, 0) << text;
    }
  }
}

TEST(BigNum, FromBytesKeepsTheByteImageAndCount) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  // Bytes pair up into 16-bit limbs, low byte first: 01 02 gives limb 0 = 0x0201, so six bytes
  // read as 0x060504030201. The count stays 3 instead of rounding to 4.
  const CBigNum x = CBigNum::FromBytes(bytes, sizeof bytes);
  EXPECT_EQ(x.LimbCount(), 3);
  EXPECT_EQ(x.ToHex(), "60504030201");
  // An odd length gets a zero high byte.
  const CBigNum odd = CBigNum::FromBytes(bytes, 5);
  // Five bytes still take three limbs, with 0x05 alone in the low byte of limb 2.
  EXPECT_EQ(odd.LimbCount(), 3);
  EXPECT_EQ(odd.ToHex(), "504030201");
}

TEST(BigNum, ToBytesWritesWholeImageAndReturnsSignificantSize) {
  uint8_t out[16];
  std::memset(out, 0xEE, sizeof out);
  // Each limb writes 2 bytes, low limb first. Zero with 4 limbs writes 8 zero bytes, leaves out[8]
  // as it was and returns 0 significant bytes.
  EXPECT_EQ(CBigNum().ToBytes(out, sizeof out), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(out[8], 0xEE);

  CBigNum x = CBigNum::FromHex("0102030405");  // limbs 0x0405, 0x0203, 0x0001, 0
  x.Resize(8);
  std::memset(out, 0xEE, sizeof out);
  // After Resize(8) the image is 16 bytes. The return counts whole limbs up to the highest nonzero
  // one: limbs 0 to 2 give 3 × 2 = 6, so the zero high byte of limb 2 is counted.
  EXPECT_EQ(x.ToBytes(out, sizeof out), 6);
  const uint8_t expected[16] = {0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));

  // SignificantBytes holds the same 6 leading bytes of the image that ToBytes reported as
  // significant.
  const SecureBuffer significant = x.SignificantBytes();
  ASSERT_EQ(significant.size(), 6u);
  EXPECT_EQ(0, std::memcmp(significant.data(), expected, 6));
}

TEST(BigNum, ToBytesRefusesASmallDestination) {
  CBigNum x = CBigNum::FromHex("1");
  x.Resize(8);
  uint8_t out[15];
  std::memset(out, 0xEE, sizeof out);
  // Eight limbs need 16 bytes. The error carries that needed size as byteCount, and out[0] still
  // holding 0xEE shows nothing was written before the throw.
  try {
    x.ToBytes(out, sizeof out);
    ADD_FAILURE() << "wrote 16 bytes into 15";
  } catch (const aError& e) {
    EXPECT_EQ(e.kind, aError::kDestinationTooSmall);
    EXPECT_EQ(e.operation, aError::kOpToBytes);
    EXPECT_EQ(e.byteCount, 16);
  }
  EXPECT_EQ(out[0], 0xEE);
}

TEST(BigNum, BitLengthAndTopLimb) {
  const struct {
    const char* text;
    int32_t bits, top;
  } cases[] = {{"0", 0, -1},
               {"1", 1, 0},
               {"8000", 16, 0},
               {"10000", 17, 1},
               {"ffffffffffffffffffff", 80, 4},
               {"0000000000000000000000000001", 1, 0}};
  // BitLength counts up to the highest set bit, and TopLimbIndex gives the index of the highest
  // nonzero limb, or -1 for zero. For example, 0x10000 sets bit 16, giving 17 bits in limb 1. The
  // zero-padded last case shows that extra limbs change neither result.
  for (const auto& c : cases) {
    const CBigNum x = CBigNum::FromHex(c.text);
    EXPECT_EQ(x.BitLength(), c.bits) << c.text;
    EXPECT_EQ(x.TopLimbIndex(), c.top) << c.text;
  }
}

TEST(BigNum, ResizeReportsDroppedNonZeroLimbs) {
  // The 25 digits put the single 1 at bit 96, which is limb 6. That is 7 limbs, rounded to 8.
  CBigNum x = CBigNum::FromHex("1000000000000000000000000");  // top limb 6
  EXPECT_EQ(x.LimbCount(), 8);
  // Resize returns true only when a limb it drops was nonzero.
  EXPECT_FALSE(x.Resize(12));
  EXPECT_EQ(x.LimbCount(), 12);
  EXPECT_EQ(x.ToHex(), "1000000000000000000000000");
  EXPECT_FALSE(x.Resize(7));  // rounds to 8: limbs 8..11 were zero
  EXPECT_EQ(x.LimbCount(), 8);
  // Shrinking to 4 drops limb 6, the only nonzero limb, so it reports true and the value becomes
  // zero.
  EXPECT_TRUE(x.Resize(4));
  EXPECT_EQ(x.LimbCount(), 4);
  EXPECT_EQ(x.ToHex(), "0");

  CBigNum padded = CBigNum::FromHex("00000000000000000000000000000000abc");
  EXPECT_EQ(padded.LimbCount(), 12);
  // Normalize shrinks to the smallest rounded count that holds the value: 0xabc fits one limb, so
  // 12 becomes 4. A zero with 20 limbs also ends at 4.
  padded.Normalize();
  EXPECT_EQ(padded.LimbCount(), 4);
  EXPECT_EQ(padded.ToHex(), "abc");
  CBigNum zero(20, 0);
  zero.Normalize();
  EXPECT_EQ(zero.LimbCount(), 4);
}

TEST(BigNum, CompareIgnoresLeadingZeroLimbs) {
  CBigNum a = CBigNum::FromHex("123456789");
  CBigNum padded = a;
  padded.Resize(40);
  // Equality and every ordering operator compare values, so a 4-limb number and its 40-limb copy
  // are equal.
  EXPECT_TRUE(a == padded);
  EXPECT_TRUE(a <= padded && a >= padded);
  EXPECT_FALSE(a < padded || a > padded || a != padded);
  const CBigNum bigger = CBigNum::FromHex("12345678a");
  EXPECT_TRUE(padded < bigger && bigger > padded && padded != bigger);
  EXPECT_TRUE(CBigNum(20, 0) == CBigNum());
}

TEST(BigNum, AddKeepsTheWiderCountPlusOne) {
  const struct {
    const char *a, *b, *sum;
    int32_t limbs;
  } cases[] = {
      {"0", "0", "0", 8},
      {"ffffffffffffffff", "1", "10000000000000000", 8},
      {"ffff", "ffffffffffffffffffff", "10000000000000000fffe", 12},
  };
  for (const auto& c : cases) {
    // The sum takes the wider operand's count plus one, then rounds. So 4 + 4 limbs gives 5,
    // rounded to 8, even for zero. With 20 digits (5 limbs, rounded to 8) the result is 9 limbs,
    // rounded to 12.
    const CBigNum sum = CBigNum::FromHex(c.a) + CBigNum::FromHex(c.b);
    EXPECT_EQ(sum.ToHex(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(sum.LimbCount(), c.limbs) << c.a << " + " << c.b;
  }
}

TEST(BigNum, SubtractAndDecrement) {
  EXPECT_EQ((CBigNum(3) - CBigNum(3)).ToHex(), "0");
  ExpectError(aError::kNegativeResult, aError::kOpSubtract, 0, [] { CBigNum(3) - CBigNum(5); });
  // The count of the minuend stays, even when the result is small.
  CBigNum a = CBigNum::FromHex("10000000000000000");
  a -= CBigNum(1);
  EXPECT_EQ(a.ToHex(), "ffffffffffffffff");
  EXPECT_EQ(a.LimbCount(), 8);
  // A subtrahend with more (zero) limbs than the minuend.
  CBigNum b(5);
  b.Resize(16);
  // The subtrahend's 16 limbs are all zero above the value, so 7 - 5 still gives 2.
  EXPECT_EQ((CBigNum(7) - b).ToHex(), "2");

  CBigNum c = CBigNum::FromHex("100000000");
  // The borrow runs across limbs: 0x0000, 0x0000, 0x0001 becomes 0xffff, 0xffff, 0x0000. The count
  // stays 4.
  c.Decrement();
  EXPECT_EQ(c.ToHex(), "ffffffff");
  EXPECT_EQ(c.LimbCount(), 4);
  // Decrementing zero reports the same error kind and operation as a subtraction that would go
  // negative.
  ExpectError(aError::kNegativeResult, aError::kOpSubtract, 0, [] {
    CBigNum zero;
    zero.Decrement();
  });
}

TEST(BigNum, ShiftsInBothDirections) {
  const CBigNum x = CBigNum::FromHex("8000000000000001");
  // Bit 63 moves to bit 64, which needs a fifth limb, so the result rounds to 8 limbs.
  EXPECT_EQ((x << 1).ToHex(), "10000000000000002");
  EXPECT_EQ((x << 1).LimbCount(), 8);
  EXPECT_EQ((x >> 63).ToHex(), "1");
  EXPECT_EQ((x >> 64).ToHex(), "0");
  EXPECT_EQ((x >> 64).LimbCount(), 4);
  // A negative count shifts the other way: << -63 equals >> 63, and >> -4 multiplies by 16.
  EXPECT_EQ((x << -63).ToHex(), "1");
  EXPECT_EQ((x >> -4).ToHex(), "80000000000000010");
  EXPECT_EQ((x >> 0).ToHex(), "8000000000000001");
  CBigNum padded = x;
  padded.Resize(40);
  EXPECT_EQ((padded >> 0).LimbCount(), 4);  // results are normalized
  // A right shift past every bit gives zero, and shifting zero left by 1000 stays zero.
  EXPECT_EQ((x >> 1000000).ToHex(), "0");
  EXPECT_EQ((CBigNum() << 1000).ToHex(), "0");
  CBigNum y = x;
  y <<= 100;
  y >>= 100;
  // A left then right shift by 100 loses no bits, so the value comes back unchanged.
  EXPECT_EQ(y, x);
}

TEST(BigNum, HugeShiftIsReportedAsOutOfMemory) {
  try {
    // The result of this shift is reported as kOutOfMemory; only the kind is checked, not the
    // operation or byteCount.
    CBigNum(1) << 0x7FFFFFFF;
    ADD_FAILURE() << "no aError";
  } catch (const aError& e) {
    EXPECT_EQ(e.kind, aError::kOutOfMemory);
  }
}

TEST(BigNum, OversizedRequestsAreReportedAsOutOfMemory) {
  // An oversized sized construction reports byteCount 0, while an oversized Resize reports 16
  // under kOpResize.
  ExpectError(aError::kOutOfMemory, aError::kOpConstructSized, 0,
              [] { CBigNum(CBigNum::kMaxLimbCount + 1, 0); });
  ExpectError(aError::kOutOfMemory, aError::kOpResize, 16, [] {
    CBigNum x(8, 1);
    x.Resize(CBigNum::kMaxLimbCount + 1);
  });
  // A failed resize leaves the number as it was.
  CBigNum x(8, 1);
  EXPECT_THROW(x.Resize(CBigNum::kMaxLimbCount + 1), aError);
  EXPECT_EQ(x, CBigNum(8, 1));
}

TEST(BigNum, DivideEdgeCases) {
  CBigNum q, r;
  ExpectError(aError::kDivisionByZero, aError::kOpDivide, 0, [] {
    CBigNum quotient, remainder;
    CBigNum::Divide(CBigNum(7), CBigNum(), quotient, remainder);
  });
  // The modulus operator reports under kOpDivide as well, and a 20-limb zero still counts as zero.
  ExpectError(aError::kDivisionByZero, aError::kOpDivide, 0, [] { CBigNum(7) % CBigNum(20, 0); });
  CBigNum small = CBigNum::FromHex("1234");
  small.Resize(16);
  // Since the dividend is smaller than the divisor, the quotient is 0 and the remainder is the
  // dividend, whatever its 16-limb width.
  CBigNum::Divide(small, CBigNum::FromHex("12345"), q, r);
  EXPECT_EQ(q.ToHex(), "0");
  EXPECT_EQ(r.ToHex(), "1234");
  // Outputs may be the inputs.
  CBigNum a = CBigNum::FromHex("123456789abcdef0123456789");
  CBigNum b = CBigNum::FromHex("fedcba987");
  // a and b serve both as inputs and as the quotient and remainder outputs.
  CBigNum::Divide(a, b, a, b);
  EXPECT_EQ(a.ToHex(), "124924924998d0e9");  // quotient
  EXPECT_EQ(b.ToHex(), "a14026baa");         // remainder
}

TEST(BigNum, PowerModEdgeCases) {
  const struct {
    const char *base, *exponent, *modulus, *result;
  } cases[] = {
      {"5", "0", "1", "1"},  // exponent 0: 1 without reduction
      {"5", "0", "0", "1"},
      {"0", "0", "7", "1"},
      {"5", "1", "1", "0"},
      {"0", "5", "7", "0"},
      {"1234", "1", "100", "34"},  // the base is reduced once the exponent needs it
      {"3", "5", "10000", "f3"},   // even modulus
      {"3", "5", "fffd", "f3"},    // odd modulus
      {"ffffffffffffffffffffffff", "2", "fffffffffffffffffffffffd", "4"},
  };
  // Exponent 0 gives 1 even when the modulus is 1 or 0, while exponent 1 with modulus 1 gives 0.
  // Other worked cases: 0x1234 mod 0x100 = 0x34, and 3^5 = 243 = 0xf3, below both moduli. In the
  // last case the base is the modulus plus 2, so its square is 4.
  for (const auto& c : cases) {
    const CBigNum p = CBigNum::PowerMod(CBigNum::FromHex(c.base), CBigNum::FromHex(c.exponent),
                                        CBigNum::FromHex(c.modulus));
    EXPECT_EQ(p.ToHex(), c.result) << c.base << "^" << c.exponent << " mod " << c.modulus;
  }
  // A zero modulus with a nonzero exponent reports division by zero from kOpDivide.
  ExpectError(aError::kDivisionByZero, aError::kOpDivide, 0,
              [] { CBigNum::PowerMod(CBigNum(5), CBigNum(3), CBigNum()); });
}

TEST(BigNum, MovedFromNumberCountsAsZero) {
  CBigNum a(77);
  CBigNum b = std::move(a);
  EXPECT_EQ(b.ToHex(), "4d");
  // The moved-from number has no limbs, yet it still acts as zero: IsZero is true, it adds,
  // ToBytes into 0 bytes returns 0, and it accepts assignment.
  EXPECT_EQ(a.LimbCount(), 0);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.IsZero());
  EXPECT_EQ((a + b).ToHex(), "4d");
  uint8_t none[1] = {0xEE};
  EXPECT_EQ(a.ToBytes(none, 0), 0);
  a = b;
  EXPECT_EQ(a.ToHex(), "4d");
}

// A random source that hands out a fixed byte pattern, installed for one test.
class PatternRandom : public IRandomSource {
 public:
  // The constructor installs this object as the current source and keeps the one it replaced,
  // which the destructor puts back. The object must therefore live for as long as the test draws
  // numbers.
  explicit PatternRandom(uint8_t start) : next_(start) { previous_ = SetCurrentRandom(this); }
  ~PatternRandom() override { SetCurrentRandom(previous_); }
  void Fill(uint8_t* out, size_t size) override {
    // next_ is a uint8_t, so after 0xFF it wraps to 0x00.
    for (size_t i = 0; i < size; ++i) out[i] = next_++;
  }

 private:
  uint8_t next_;
  IRandomSource* previous_ = nullptr;
};

TEST(BigNum, RandomLimbsTakeFifteenBitValuesFromTheRandomSource) {
  PatternRandom pattern(0xFE);
  // Bytes FE FF 00 01 02 03 ... -> limbs 0xFFFE & 0x7FFF, 0x0100, 0x0302, then zero limbs.
  const CBigNum x = CBigNum::RandomLimbs(3);
  // Three drawn limbs are rounded to 4, and the fourth limb stays zero. Bit 15 of each drawn limb
  // is cleared, so the byte pair FE FF gives 0x7FFE.
  EXPECT_EQ(LimbsOf(x), (std::vector<uint16_t>{0x7FFE, 0x0100, 0x0302, 0}));
  // The drawn count rounds like any limb count: 5 becomes 8.
  EXPECT_EQ(CBigNum::RandomLimbs(5).LimbCount(), 8);
  EXPECT_EQ(CBigNum::Random4Limbs().LimbCount(), 4);
}

TEST(BigNum, RandomBitsHaveExactlyTheAskedLength) {
  for (int32_t bits : {1, 2, 15, 16, 17, 31, 64, 100, 1023, 5183}) {
    for (int round = 0; round < 20; ++round) {
      // Every one of the 20 draws must have exactly the asked bit length, including counts at and
      // just past the 15-bit and 16-bit limb widths.
      const CBigNum x = CBigNum::RandomBits(bits);
      EXPECT_EQ(x.BitLength(), bits);
    }
  }
  // A zero or negative bit count yields zero instead of an error.
  EXPECT_TRUE(CBigNum::RandomBits(0).IsZero());
  EXPECT_TRUE(CBigNum::RandomBits(-7).IsZero());
  // Bit 15 of every drawn limb is clear, so the top drawn limb is shifted; the values differ
  // from draw to draw.
  EXPECT_NE(CBigNum::RandomBits(512), CBigNum::RandomBits(512));
}

}  // namespace
}  // namespace sorvane
