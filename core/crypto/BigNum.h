#pragma once
// CBigNum: unsigned multi-precision integer made of 16-bit limbs, least significant limb first.
//
// Value = sum of limb[i] * 65536^i; there is no sign. Limb counts of created numbers are a
// positive multiple of 4 (see RoundLimbCount); leading zero limbs are allowed and most
// operations return normalized results (count = limbs needed, rounded up). The byte image of a
// number is little-endian: byte 2i is the low byte of limb i, byte 2i+1 its high byte.
//
// The limbs may hold private keys: they are wiped whenever an array is released. Failures raise
// aError. The arithmetic is done on 64-bit words internally; every result is the exact value
// the 16-bit limb model defines, with the limb count the operation's rule gives.
//
// Random numbers draw 15-bit values (0..32767) from CurrentRandom(), the operating system's
// generator; there is no seeding step.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/common/SecureBuffer.h"

namespace sorvane {

// The error raised by every failing CBigNum operation: kind, operation code and a byte count.
class aError : public std::exception {
 public:
  // Kinds.
  static constexpr int32_t kOutOfMemory = 1;
  static constexpr int32_t kDivisionByZero = 3;
  static constexpr int32_t kNegativeResult = 4;
  static constexpr int32_t kNotHexDigit = 5;
  // The value has more bytes than the destination given to ToBytes can take.
  static constexpr int32_t kDestinationTooSmall = 6;

  // Operation codes.
  static constexpr int32_t kOpConstructZero = 1;
  static constexpr int32_t kOpConstructValue = 2;
  static constexpr int32_t kOpConstructSized = 3;
  static constexpr int32_t kOpParse = 5;
  static constexpr int32_t kOpCopy = 6;
  static constexpr int32_t kOpResize = 7;
  static constexpr int32_t kOpDivide = 8;
  static constexpr int32_t kOpAssign = 10;
  static constexpr int32_t kOpSubtract = 11;
  static constexpr int32_t kOpToBytes = 12;

  aError(int32_t kindValue, int32_t operationValue, int32_t byteCountValue) noexcept;
  const char* what() const noexcept override { return text_; }

  int32_t kind;
  int32_t operation;
  int32_t byteCount;

 private:
  char text_[96];
};

class CBigNum {
 public:
  // The largest limb count any operation will allocate (32 MiB of limbs); asking for more is
  // reported as out of memory.
  static constexpr int32_t kMaxLimbCount = 1 << 24;

  // A wanted limb count c becomes ((c - 1) div 4) * 4 + 4: 1..4 -> 4, 5..8 -> 8, 0 -> 4.
  // Negative counts are treated as 0.
  static int32_t RoundLimbCount(int32_t count);

  // Zero, 4 limbs.
  CBigNum();
  // 4 limbs: value & 0xFFFF, value >> 16, 0, 0.
  explicit CBigNum(uint32_t value);
  // RoundLimbCount(count) limbs, each equal to fill.
  CBigNum(int32_t count, uint16_t fill);
  // The little-endian byte image of byteCount bytes; limb count = ceil(byteCount / 2), not
  // rounded (an odd last byte gets a zero high byte). The bytes are copied: the caller keeps
  // ownership of its buffer and wipes it when it held a secret.
  static CBigNum FromBytes(const uint8_t* bytes, size_t byteCount);
  // Hex text, zero-terminated: one leading '+' or '-' is skipped (the sign is ignored), then a
  // leading "0x" or "0X". The remaining d characters give RoundLimbCount(ceil(d / 4)) limbs,
  // filled from the end of the text. Any non-hex character raises kind 5 (operation 5).
  static CBigNum FromHex(const char* text);
  static CBigNum FromHex(const std::string& text) { return FromHex(text.c_str()); }

  CBigNum(const CBigNum& other);
  CBigNum& operator=(const CBigNum& other);
  // A moved-from number has no limbs (count 0) and counts as zero.
  CBigNum(CBigNum&& other) noexcept;
  CBigNum& operator=(CBigNum&& other) noexcept;
  ~CBigNum();

  int32_t LimbCount() const { return count_; }
  uint16_t Limb(int32_t index) const { return limbs_[index]; }
  const uint16_t* Limbs() const { return limbs_; }

  // 16 * i + significant bits of limb i, i = TopLimbIndex(); 0 for zero.
  int32_t BitLength() const;
  // Index of the highest non-zero limb; -1 for zero.
  int32_t TopLimbIndex() const;
  bool IsZero() const { return TopLimbIndex() < 0; }
  bool IsEven() const { return count_ == 0 || (limbs_[0] & 1u) == 0; }
  // Bit i of the value (0 beyond the limbs).
  bool Bit(int32_t index) const;

  // Resizes to RoundLimbCount(count) limbs: growing appends zero limbs, shrinking drops the top
  // limbs. Returns true when a dropped limb was non-zero.
  bool Resize(int32_t count);
  // Resize(TopLimbIndex() + 1).
  void Normalize();

  // Count = RoundLimbCount(max(count a, count b) + 1); not normalized.
  static CBigNum Add(const CBigNum& a, const CBigNum& b);
  // a - b with the count of a; raises kind 4 (operation 11) when a < b.
  static CBigNum Subtract(const CBigNum& a, const CBigNum& b);
  // Normalized product.
  static CBigNum Multiply(const CBigNum& a, const CBigNum& b);
  // Normalized quotient and remainder of a / b; kind 3 (operation 8) when b is zero. Either
  // output may be the same object as an input.
  static void Divide(const CBigNum& a, const CBigNum& b, CBigNum& quotient, CBigNum& remainder);
  static CBigNum Mod(const CBigNum& a, const CBigNum& modulus);
  // base^exponent mod modulus (normalized). Exponent zero gives 1 without any reduction, so
  // also for modulus 0 or 1; otherwise a zero modulus raises kind 3 (operation 8).
  static CBigNum PowerMod(const CBigNum& base, const CBigNum& exponent, const CBigNum& modulus);

  // Value - 1 in place, count unchanged; kind 4 (operation 11) on zero.
  void Decrement();
  // Shifts by bits; a negative count shifts the other way. Results are normalized; shifting
  // right by 16 * count or more gives zero.
  CBigNum ShiftRight(int32_t bits) const;
  CBigNum ShiftLeft(int32_t bits) const;

  // -1, 0, 1 by value, regardless of leading zero limbs.
  static int Compare(const CBigNum& a, const CBigNum& b);

  // RoundLimbCount(count) limbs; limbs 0..count-1 each take one 15-bit random value
  // (0..32767), the others are 0.
  static CBigNum RandomLimbs(int32_t count);
  // 4 limbs, each one 15-bit random value.
  static CBigNum Random4Limbs();
  // RandomLimbs(bits / 16 + 1) shifted so that it has exactly `bits` bits (unless every drawn
  // limb was zero, which gives zero). Zero or negative bits give zero.
  static CBigNum RandomBits(int32_t bits);

  // Number of bytes in the byte image: 2 * LimbCount().
  size_t ByteSize() const { return 2 * static_cast<size_t>(count_); }
  // Writes all 2 * LimbCount() bytes, least significant first, and returns
  // 2 * TopLimbIndex() + 2 (the bytes up to and including the highest non-zero limb). Raises
  // kind 6 (operation 12) without writing when capacity is smaller than ByteSize().
  int32_t ToBytes(uint8_t* destination, size_t capacity) const;
  // The bytes up to and including the highest non-zero limb (empty for zero).
  SecureBuffer SignificantBytes() const;
  // Lower-case hex digits without leading zeros ("0" for zero).
  std::string ToHex() const;

  CBigNum& operator*=(const CBigNum& other);
  CBigNum& operator%=(const CBigNum& modulus);
  CBigNum& operator-=(const CBigNum& other);
  CBigNum& operator>>=(int32_t bits);
  CBigNum& operator<<=(int32_t bits);

 private:
  friend class BigNumAccess;
  struct Uninitialized {};
  // Allocates exactly count limbs (none for 0) without initializing them; on failure raises
  // kind 1 with the given operation and byte count.
  CBigNum(Uninitialized, int32_t count, int32_t operation, int32_t errorBytes);
  void Release() noexcept;

  uint16_t* limbs_ = nullptr;
  int32_t count_ = 0;
};

inline CBigNum operator+(const CBigNum& a, const CBigNum& b) { return CBigNum::Add(a, b); }
inline CBigNum operator-(const CBigNum& a, const CBigNum& b) { return CBigNum::Subtract(a, b); }
inline CBigNum operator*(const CBigNum& a, const CBigNum& b) { return CBigNum::Multiply(a, b); }
inline CBigNum operator%(const CBigNum& a, const CBigNum& m) { return CBigNum::Mod(a, m); }
inline CBigNum operator>>(const CBigNum& a, int32_t bits) { return a.ShiftRight(bits); }
inline CBigNum operator<<(const CBigNum& a, int32_t bits) { return a.ShiftLeft(bits); }
inline bool operator==(const CBigNum& a, const CBigNum& b) { return CBigNum::Compare(a, b) == 0; }
inline bool operator!=(const CBigNum& a, const CBigNum& b) { return CBigNum::Compare(a, b) != 0; }
inline bool operator<(const CBigNum& a, const CBigNum& b) { return CBigNum::Compare(a, b) < 0; }
inline bool operator>(const CBigNum& a, const CBigNum& b) { return CBigNum::Compare(a, b) > 0; }
inline bool operator<=(const CBigNum& a, const CBigNum& b) { return CBigNum::Compare(a, b) <= 0; }
inline bool operator>=(const CBigNum& a, const CBigNum& b) { return CBigNum::Compare(a, b) >= 0; }

}  // namespace sorvane
