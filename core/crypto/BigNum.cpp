/*
 * Implements CBigNum, an unsigned arbitrary-precision integer held as a heap array of 16-bit limbs
 * with the least significant limb first, and aError, the exception every failure raises.
 * Construction, parsing, byte and hex conversion and comparison work on the limbs directly.
 * Multiplication, division, reduction, shifts and modular powers instead load the limbs into
 * 64-bit words (four limbs per word), run the word routines of the anonymous namespace and rebuild
 * a CBigNum through BigNumAccess. PowerMod sends an odd modulus to a fixed-window Montgomery
 * exponentiation and an even one to a plain binary method. Every limb array and scratch buffer is
 * wiped before it is freed.
 */
#include "core/crypto/BigNum.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/LittleEndian.h"
#include "platform/RandomSource.h"

namespace sorvane {

// A 128-bit unsigned type, a GCC/Clang extension, wide enough for a full 64 by 64-bit product plus
// two 64-bit addends, and for the two-word numerators of the division.
__extension__ typedef unsigned __int128 Wide;

// The message is formatted once into the fixed text_ buffer, which snprintf truncates if it is too
// long. A kind that is not listed reads as plain "error".
aError::aError(int32_t kindValue, int32_t operationValue, int32_t byteCountValue) noexcept
    : kind(kindValue), operation(operationValue), byteCount(byteCountValue) {
  const char* meaning = "error";
  switch (kind) {
    case kOutOfMemory:
      meaning = "out of memory";
      break;
    case kDivisionByZero:
      meaning = "division by zero";
      break;
    case kNegativeResult:
      meaning = "result would be negative";
      break;
    case kNotHexDigit:
      meaning = "not a hex digit";
      break;
    case kDestinationTooSmall:
      meaning = "destination too small";
      break;
    default:
      break;
  }
  std::snprintf(text_, sizeof text_, "CBigNum: %s (kind %d, operation %d, %d bytes)", meaning,
                static_cast<int>(kind), static_cast<int>(operation), static_cast<int>(byteCount));
}

namespace {

// Limb i of a number sits at bits 16*(i%4) of word i/4. For example, limb 5 lands in word 1 at bit
// 16.
constexpr int32_t kLimbsPerWord = 4;

// Twice a limb count as the error's byte count, kept inside 32 bits.
int32_t ByteCountOf(int64_t limbs) {
  // For example, 10 limbs give 20 bytes. A count whose doubled value exceeds INT32_MAX is clamped
  // instead of wrapping.
  const int64_t bytes = 2 * limbs;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

// Returns null for a count of zero or less, so an empty number owns no array. Both a count above
// kMaxLimbCount and a failed new become kOutOfMemory, carrying the caller's operation and byte
// count. The array is left uninitialized.
uint16_t* AllocateLimbs(int64_t count, int32_t operation, int32_t errorBytes) {
  if (count <= 0) return nullptr;
  if (count > CBigNum::kMaxLimbCount) throw aError(aError::kOutOfMemory, operation, errorBytes);
  try {
    return new uint16_t[static_cast<size_t>(count)];
  } catch (const std::bad_alloc&) {
    throw aError(aError::kOutOfMemory, operation, errorBytes);
  }
}

// The count must be the array's real length, because exactly two bytes per limb are wiped before
// the delete.
void FreeLimbs(uint16_t* limbs, int32_t count) noexcept {
  if (limbs == nullptr) return;
  SecureWipe(limbs, 2 * static_cast<size_t>(count));
  delete[] limbs;
}

// For example, 0x0100 gives 9 and 0 gives 0. BitLength applies this to the top limb.
int SignificantBits16(uint32_t v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Scratch words for the internal arithmetic; wiped on release because they may hold key
// material. Allocation failure is reported like a failed sized construction.
class WordBuffer {
 public:
  // The words start zeroed, and a size of zero allocates nothing. Sizes above the largest limb
  // count in words, plus two spare words, are refused in the same way as a failed sized
  // construction.
  explicit WordBuffer(size_t size) : size_(size) {
    if (size_ == 0) return;
    if (size_ > static_cast<size_t>(CBigNum::kMaxLimbCount) / kLimbsPerWord + 2) {
      throw aError(aError::kOutOfMemory, aError::kOpConstructSized, 0);
    }
    try {
      words_.reset(new uint64_t[size_]());
    } catch (const std::bad_alloc&) {
      throw aError(aError::kOutOfMemory, aError::kOpConstructSized, 0);
    }
  }
  ~WordBuffer() { SecureWipe(words_.get(), size_ * sizeof(uint64_t)); }
  WordBuffer(const WordBuffer&) = delete;
  WordBuffer& operator=(const WordBuffer&) = delete;

  uint64_t* data() { return words_.get(); }
  const uint64_t* data() const { return words_.get(); }
  size_t size() const { return size_; }
  uint64_t& operator[](size_t i) { return words_[i]; }
  uint64_t operator[](size_t i) const { return words_[i]; }

 private:
  std::unique_ptr<uint64_t[]> words_;
  size_t size_;
};

// For example, {5, 0, 0} gives 1, and an all-zero array gives 0.
size_t TrimWords(const uint64_t* w, size_t n) {
  while (n > 0 && w[n - 1] == 0) --n;
  return n;
}

// r[0..na+nb) = a * b. No shortcut for zero words: the Montgomery products go through here
// and their timing should not depend on the key's words.
void MultiplyWords(const uint64_t* a, size_t na, const uint64_t* b, size_t nb, uint64_t* r) {
  // The clear is needed because every row adds into r[i+j]. For the same reason, r must not
  // overlap a or b. Each step's sum ai*b[j] + r[i+j] + carry is at most 2^128 - 1, so it always
  // fits in Wide.
  std::fill(r, r + na + nb, uint64_t{0});
  for (size_t i = 0; i < na; ++i) {
    const uint64_t ai = a[i];
    uint64_t carry = 0;
    for (size_t j = 0; j < nb; ++j) {
      const Wide p = static_cast<Wide>(ai) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
    r[i + nb] = carry;
  }
}

// __builtin_clzll is undefined for zero, hence the explicit case.
int CountLeadingZeros(uint64_t v) { return v == 0 ? 64 : __builtin_clzll(v); }

// Long division (Knuth's algorithm D in base 2^64): u has m words, v has n words with
// v[n-1] != 0 and m >= n. q receives m-n+1 words (may be null), r receives n words.
void DivideWords(const uint64_t* u, size_t m, const uint64_t* v, size_t n, uint64_t* q,
                 uint64_t* r) {
  // Single-word divisor: this is short division from the top word down. Because rem is always
  // below v[0], each quotient digit fits in one word.
  if (n == 1) {
    uint64_t rem = 0;
    for (size_t j = m; j-- > 0;) {
      const Wide num = (static_cast<Wide>(rem) << 64) | u[j];
      const uint64_t digit = static_cast<uint64_t>(num / v[0]);
      rem = static_cast<uint64_t>(num - static_cast<Wide>(digit) * v[0]);
      if (q != nullptr) q[j] = digit;
    }
    r[0] = rem;
    return;
  }
  // Normalize so that the divisor's top word has its top bit set.
  const int s = CountLeadingZeros(v[n - 1]);
  WordBuffer vn(n);
  WordBuffer un(m + 1);
  for (size_t i = n - 1; i > 0; --i) {
    vn[i] = (v[i] << s) | (s == 0 ? 0 : v[i - 1] >> (64 - s));
  }
  vn[0] = v[0] << s;
  un[m] = s == 0 ? 0 : u[m - 1] >> (64 - s);
  for (size_t i = m - 1; i > 0; --i) {
    un[i] = (u[i] << s) | (s == 0 ? 0 : u[i - 1] >> (64 - s));
  }
  un[0] = u[0] << s;

  const uint64_t vTop = vn[n - 1];
  const uint64_t vNext = vn[n - 2];
  for (size_t j = m - n + 1; j-- > 0;) {
    // Estimate the quotient word from the top two words of the running remainder.
    const Wide num = (static_cast<Wide>(un[j + n]) << 64) | un[j + n - 1];
    // With a normalized divisor, the estimate from the top two remainder words is at most two too
    // large. The loop lowers it while it exceeds one word or while the next divisor word shows it
    // too large. Once rhat no longer fits in a word, that test can no longer succeed, so the loop
    // stops.
    Wide qhat = num / vTop;
    Wide rhat = num - qhat * vTop;
    while ((qhat >> 64) != 0 || static_cast<Wide>(static_cast<uint64_t>(qhat)) * vNext >
                                    ((rhat << 64) | un[j + n - 2])) {
      --qhat;
      rhat += vTop;
      if ((rhat >> 64) != 0) break;
    }
    const uint64_t qd = static_cast<uint64_t>(qhat);
    // Multiply and subtract.
    uint64_t carry = 0;
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
      const Wide p = static_cast<Wide>(qd) * vn[i] + carry;
      carry = static_cast<uint64_t>(p >> 64);
      const uint64_t lo = static_cast<uint64_t>(p);
      const uint64_t x = un[i + j];
      const uint64_t d1 = x - lo;
      const uint64_t b1 = x < lo ? 1 : 0;
      const uint64_t d2 = d1 - borrow;
      const uint64_t b2 = d1 < borrow ? 1 : 0;
      un[i + j] = d2;
      borrow = b1 + b2;
    }
    const uint64_t x = un[j + n];
    const uint64_t d1 = x - carry;
    const uint64_t b1 = x < carry ? 1 : 0;
    const uint64_t d2 = d1 - borrow;
    const uint64_t b2 = d1 < borrow ? 1 : 0;
    un[j + n] = d2;
    uint64_t digit = qd;
    // A borrow out of the top word means the window went negative. In that case qd was one too
    // large, and one divisor is added back; the final carry cancels the borrow.
    if (b1 + b2 != 0) {
      // The estimate was one too large: add the divisor back.
      --digit;
      uint64_t c = 0;
      for (size_t i = 0; i < n; ++i) {
        const Wide t = static_cast<Wide>(un[i + j]) + vn[i] + c;
        un[i + j] = static_cast<uint64_t>(t);
        c = static_cast<uint64_t>(t >> 64);
      }
      un[j + n] += c;
    }
    if (q != nullptr) q[j] = digit;
  }
  // Remainder: shift back.
  for (size_t i = 0; i < n; ++i) {
    r[i] = (un[i] >> s) | (s == 0 ? 0 : un[i + 1] << (64 - s));
  }
}

// Montgomery arithmetic modulo an odd n of k words, R = 2^(64k).
class Montgomery {
 public:
  // The modulus must be odd, since only then does it have an inverse mod 2^64. For odd x, x*x ≡ 1
  // mod 8, so starting from n[0] gives 3 correct low bits. Six doubling steps pass 64 bits. n0_
  // holds the negated inverse, so that t[i]*n0_ cancels t[i] in Reduce.
  Montgomery(const uint64_t* n, size_t k) : n_(k), k_(k), scratch_(2 * k + 1) {
    std::copy(n, n + k, n_.data());
    // -n^-1 mod 2^64 by Newton iteration (each step doubles the correct low bits).
    uint64_t inv = n[0];
    for (int i = 0; i < 6; ++i) inv *= 2 - n[0] * inv;
    n0_ = 0 - inv;
  }

  size_t Words() const { return k_; }

  // r = a * b / R mod n, for a, b < n. r may be a or b.
  void Multiply(uint64_t* r, const uint64_t* a, const uint64_t* b) {
    uint64_t* t = scratch_.data();
    MultiplyWords(a, k_, b, k_, t);
    Reduce(r);
  }

  // r = a * a / R mod n, for a < n. r may be a.
  void Square(uint64_t* r, const uint64_t* a) {
    const size_t k = k_;
    uint64_t* t = scratch_.data();
    std::fill(t, t + 2 * k, uint64_t{0});
    // The products a[i] * a[j] with i < j, once each...
    for (size_t i = 0; i + 1 < k; ++i) {
      const uint64_t ai = a[i];
      uint64_t carry = 0;
      for (size_t j = i + 1; j < k; ++j) {
        const Wide p = static_cast<Wide>(ai) * a[j] + t[i + j] + carry;
        t[i + j] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
      }
      // t[i+k] is still zero at this point, because row i-1 wrote at most up to t[i+k-1].
      t[i + k] = carry;
    }
    // ...doubled...
    uint64_t high = 0;
    for (size_t i = 0; i < 2 * k; ++i) {
      const uint64_t v = t[i];
      t[i] = (v << 1) | high;
      high = v >> 63;
    }
    // ...plus the squares on the diagonal.
    uint64_t carry = 0;
    for (size_t i = 0; i < k; ++i) {
      const Wide p = static_cast<Wide>(a[i]) * a[i];
      Wide s = static_cast<Wide>(t[2 * i]) + static_cast<uint64_t>(p) + carry;
      t[2 * i] = static_cast<uint64_t>(s);
      s = static_cast<Wide>(t[2 * i + 1]) + static_cast<uint64_t>(p >> 64) +
          static_cast<uint64_t>(s >> 64);
      t[2 * i + 1] = static_cast<uint64_t>(s);
      carry = static_cast<uint64_t>(s >> 64);
    }
    Reduce(r);
  }

 private:
  // r = t / R mod n for the 2k-word t in the scratch area (t < n^2).
  void Reduce(uint64_t* r) {
    const size_t k = k_;
    const uint64_t* n = n_.data();
    uint64_t* t = scratch_.data();
    t[2 * k] = 0;
    uint64_t pending = 0;  // carry into t[i + k + 1] left over from row i
    for (size_t i = 0; i < k; ++i) {
      const uint64_t m = t[i] * n0_;
      uint64_t carry = 0;
      for (size_t j = 0; j < k; ++j) {
        const Wide p = static_cast<Wide>(m) * n[j] + t[i + j] + carry;
        t[i + j] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
      }
      // pending carries this row's overflow into the next row's top word t[i+k+1]. Without it, the
      // bit beyond word 2k-1 would be lost.
      const Wide s = static_cast<Wide>(t[i + k]) + carry + pending;
      t[i + k] = static_cast<uint64_t>(s);
      pending = static_cast<uint64_t>(s >> 64);
    }
    t[2 * k] = pending;
    // u = t[k..2k] < 2n: subtract n once when u >= n, choosing by mask rather than by branch.
    const uint64_t* u = t + k;
    uint64_t borrow = 0;
    for (size_t j = 0; j < k; ++j) {
      const uint64_t x = u[j];
      const uint64_t d1 = x - n[j];
      const uint64_t b1 = x < n[j] ? 1 : 0;
      const uint64_t d2 = d1 - borrow;
      const uint64_t b2 = d1 < borrow ? 1 : 0;
      r[j] = d2;
      borrow = b1 + b2;
    }
    // u < n exactly when the subtraction borrowed out of the top word u[k].
    const uint64_t keepU = 0 - static_cast<uint64_t>(u[k] < borrow);
    for (size_t j = 0; j < k; ++j) r[j] = (u[j] & keepU) | (r[j] & ~keepU);
  }

  WordBuffer n_;
  size_t k_;
  uint64_t n0_ = 0;
  WordBuffer scratch_;
};

// Bits [position, position + width) of the k-word number e.
uint32_t WindowBits(const uint64_t* e, size_t k, size_t position, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) {
    const size_t bit = position + static_cast<size_t>(i);
    const size_t word = bit / 64;
    const uint32_t b = word < k ? static_cast<uint32_t>((e[word] >> (bit % 64)) & 1u) : 0u;
    v = (v << 1) | b;
  }
  return v;
}

}  // namespace

// Internal access to the limbs for the word-level helpers.
class BigNumAccess {
 public:
  // The limbs are not initialized, so the caller must write every one of them.
  static CBigNum Make(int32_t count, int32_t operation, int32_t errorBytes) {
    return CBigNum(CBigNum::Uninitialized{}, count, operation, errorBytes);
  }
  static uint16_t* Limbs(CBigNum& x) { return x.limbs_; }

  // Number of 64-bit words up to the highest non-zero limb.
  static size_t SignificantWords(const CBigNum& x) {
    // For example, a top nonzero limb at index 5 gives 5/4 + 1 = 2 words, and zero gives 0.
    const int32_t top = x.TopLimbIndex();
    return top < 0 ? 0 : static_cast<size_t>(top / kLimbsPerWord) + 1;
  }

  // w is zeroed, then each limb is ORed into its word. Limbs beyond n words are dropped, so n must
  // cover SignificantWords for the exact value.
  static void LoadWords(const CBigNum& x, uint64_t* w, size_t n) {
    std::fill(w, w + n, uint64_t{0});
    const size_t limbs = std::min(static_cast<size_t>(x.count_), n * kLimbsPerWord);
    for (size_t i = 0; i < limbs; ++i) {
      w[i / kLimbsPerWord] |= static_cast<uint64_t>(x.limbs_[i]) << (16 * (i % kLimbsPerWord));
    }
  }

  // The normalized number held in n words.
  static CBigNum FromWords(const uint64_t* w, size_t n) {
    // The limb count is four per kept word. For example, the words {5, 0, 0} give one word and 4
    // limbs, and all-zero words give the default 4-limb zero.
    n = TrimWords(w, n);
    if (n == 0) return CBigNum();
    if (n > static_cast<size_t>(CBigNum::kMaxLimbCount / kLimbsPerWord)) {
      throw aError(aError::kOutOfMemory, aError::kOpConstructSized, 0);
    }
    CBigNum x = Make(static_cast<int32_t>(n * kLimbsPerWord), aError::kOpConstructSized, 0);
    for (size_t i = 0; i < n * kLimbsPerWord; ++i) {
      x.limbs_[i] = static_cast<uint16_t>(w[i / kLimbsPerWord] >> (16 * (i % kLimbsPerWord)));
    }
    return x;
  }

  // For example, bits = 70 gives wordShift 1 and bitShift 6. src[i] lands in dst[i+1], and its top
  // 6 bits go into dst[i+2], which is why there is an extra word. The bitShift guard avoids a
  // shift by 64, which is undefined.
  static CBigNum ShiftLeftBy(const CBigNum& x, uint64_t bits) {
    const size_t n = SignificantWords(x);
    if (n == 0) return CBigNum();
    const uint64_t wordShift = bits / 64;
    const int bitShift = static_cast<int>(bits % 64);
    if (wordShift + n + 1 > static_cast<uint64_t>(CBigNum::kMaxLimbCount / kLimbsPerWord)) {
      throw aError(aError::kOutOfMemory, aError::kOpConstructSized, 0);
    }
    WordBuffer src(n);
    LoadWords(x, src.data(), n);
    WordBuffer dst(n + static_cast<size_t>(wordShift) + 1);
    for (size_t i = 0; i < n; ++i) {
      const size_t at = i + static_cast<size_t>(wordShift);
      dst[at] |= src[i] << bitShift;
      if (bitShift != 0) dst[at + 1] |= src[i] >> (64 - bitShift);
    }
    return FromWords(dst.data(), dst.size());
  }

  static CBigNum ShiftRightBy(const CBigNum& x, uint64_t bits) {
    const size_t n = SignificantWords(x);
    // A shift that reaches past the stored limbs or past the significant words yields zero. For
    // example, a one-word value shifted by 64 or more gives zero.
    if (bits >= 16 * static_cast<uint64_t>(x.count_) || bits >= 64 * static_cast<uint64_t>(n)) {
      return CBigNum();
    }
    const size_t wordShift = static_cast<size_t>(bits / 64);
    const int bitShift = static_cast<int>(bits % 64);
    WordBuffer src(n);
    LoadWords(x, src.data(), n);
    const size_t outWords = n - wordShift;
    WordBuffer dst(outWords);
    for (size_t i = 0; i < outWords; ++i) {
      uint64_t v = src[i + wordShift] >> bitShift;
      // The top source word has no higher neighbour, so only zeros enter from above.
      if (bitShift != 0 && i + wordShift + 1 < n) v |= src[i + wordShift + 1] << (64 - bitShift);
      dst[i] = v;
    }
    return FromWords(dst.data(), dst.size());
  }

  // The modulus must be odd and the exponent nonzero; PowerMod checks both before calling. The
  // exponent's bits are read through fixed windows, with no branch on their values.
  static CBigNum MontgomeryPowerMod(const CBigNum& base, const CBigNum& exponent,
                                    const CBigNum& modulus) {
    const size_t k = SignificantWords(modulus);
    WordBuffer n(k);
    LoadWords(modulus, n.data(), k);
    Montgomery mont(n.data(), k);

    // The base reduced modulo n (the value of base^e mod n does not change).
    WordBuffer a(k);
    {
      const size_t nb = SignificantWords(base);
      WordBuffer b(std::max(nb, size_t{1}));
      LoadWords(base, b.data(), b.size());
      // A base shorter than the modulus is copied unchanged. A base of zero leaves a at zero,
      // because nothing is copied.
      if (nb >= k) {
        DivideWords(b.data(), nb, n.data(), k, nullptr, a.data());
      } else {
        std::copy(b.data(), b.data() + nb, a.data());
      }
    }
    // R^2 mod n converts into Montgomery form.
    WordBuffer r2(k);
    {
      // power is 2^(128k) = R^2, with its single bit in word 2k. Its remainder R^2 mod n turns a
      // plain value x into x*R by one Montgomery product.
      WordBuffer power(2 * k + 1);
      power[2 * k] = 1;
      DivideWords(power.data(), power.size(), n.data(), k, nullptr, r2.data());
    }
    WordBuffer one(k);
    one[0] = 1;

    const size_t ne = SignificantWords(exponent);
    WordBuffer e(ne);
    LoadWords(exponent, e.data(), ne);
    const size_t bits = static_cast<size_t>(exponent.BitLength());
    // A 1024-bit exponent, for example, gets width 5, a table of 32 entries and 205 windows. The
    // top window covers bits 1020..1024, where bit 1024 reads as zero. The remaining 204 windows
    // each take five squarings and one multiply.
    const int width = bits >= 128 ? 5 : (bits >= 16 ? 3 : 1);
    const size_t entries = size_t{1} << width;

    // table[i] = a^i in Montgomery form.
    WordBuffer table(entries * k);
    // table[0] = 1*R^2/R = R mod n, which is 1 in Montgomery form. table[1] = a*R mod n, and each
    // later entry is the previous one times table[1].
    mont.Multiply(table.data(), one.data(), r2.data());
    mont.Multiply(table.data() + k, a.data(), r2.data());
    for (size_t i = 2; i < entries; ++i) {
      mont.Multiply(table.data() + i * k, table.data() + (i - 1) * k, table.data() + k);
    }

    // Fixed windows from the top; each table entry is picked by scanning the whole table so
    // that the memory access pattern does not depend on the exponent's bits.
    WordBuffer acc(k);
    WordBuffer picked(k);
    auto pick = [&](uint32_t index) {
      std::fill(picked.data(), picked.data() + k, uint64_t{0});
      for (size_t i = 0; i < entries; ++i) {
        // All ones only for the wanted entry. Every entry is read either way.
        const uint64_t mask = 0 - static_cast<uint64_t>(i == index);
        const uint64_t* entry = table.data() + i * k;
        for (size_t j = 0; j < k; ++j) picked[j] |= entry[j] & mask;
      }
    };
    const size_t windows = (bits + static_cast<size_t>(width) - 1) / static_cast<size_t>(width);
    pick(WindowBits(e.data(), ne, (windows - 1) * static_cast<size_t>(width), width));
    std::copy(picked.data(), picked.data() + k, acc.data());
    for (size_t w = windows - 1; w-- > 0;) {
      for (int i = 0; i < width; ++i) mont.Square(acc.data(), acc.data());
      pick(WindowBits(e.data(), ne, w * static_cast<size_t>(width), width));
      mont.Multiply(acc.data(), acc.data(), picked.data());
    }
    // A Montgomery product with a plain 1 divides by R, leaving base^exponent mod n in normal
    // form.
    mont.Multiply(acc.data(), acc.data(), one.data());
    return FromWords(acc.data(), k);
  }
};

// Rounds up to a multiple of 4, with a minimum of 4. For example, 5 gives 8, 4 gives 4, and 0 or a
// negative count gives 4.
int32_t CBigNum::RoundLimbCount(int32_t count) {
  if (count <= 0) return 4;
  return ((count - 1) / 4) * 4 + 4;
}

// A count of zero or less leaves no array and a count of 0. Otherwise the limbs are uninitialized.
CBigNum::CBigNum(Uninitialized, int32_t count, int32_t operation, int32_t errorBytes)
    : limbs_(AllocateLimbs(count, operation, errorBytes)), count_(count > 0 ? count : 0) {}

CBigNum::CBigNum() : limbs_(AllocateLimbs(4, aError::kOpConstructZero, 8)), count_(4) {
  std::fill(limbs_, limbs_ + 4, uint16_t{0});
}

CBigNum::CBigNum(uint32_t value)
    : limbs_(AllocateLimbs(4, aError::kOpConstructValue, 8)), count_(4) {
  limbs_[0] = static_cast<uint16_t>(value & 0xFFFFu);
  limbs_[1] = static_cast<uint16_t>(value >> 16);
  limbs_[2] = 0;
  limbs_[3] = 0;
}

// Every limb, including those added by rounding, gets fill. For example, a count of 5 gives 8
// limbs.
CBigNum::CBigNum(int32_t count, uint16_t fill) {
  const int32_t rounded = RoundLimbCount(count);
  limbs_ = AllocateLimbs(rounded, aError::kOpConstructSized, 0);
  count_ = rounded;
  std::fill(limbs_, limbs_ + count_, fill);
}

// Bytes are read least significant first, two per limb, and an odd last byte gets a zero high
// half. For example, {0x34, 0x12, 0x56} gives the limbs 0x1234 and 0x0056. The count is not
// rounded to 4, and zero bytes give a number with no array.
CBigNum CBigNum::FromBytes(const uint8_t* bytes, size_t byteCount) {
  const size_t limbs = (byteCount + 1) / 2;
  if (limbs > static_cast<size_t>(kMaxLimbCount)) {
    throw aError(aError::kOutOfMemory, aError::kOpConstructSized, 0);
  }
  CBigNum x(Uninitialized{}, static_cast<int32_t>(limbs), aError::kOpConstructSized, 0);
  for (size_t i = 0; i < limbs; ++i) {
    const uint32_t lo = bytes[2 * i];
    const uint32_t hi = 2 * i + 1 < byteCount ? bytes[2 * i + 1] : 0u;
    x.limbs_[i] = static_cast<uint16_t>(lo | (hi << 8));
  }
  return x;
}

namespace {
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// The last four characters form limb 0. For example, "12345" needs 2 limbs and is rounded to 4:
// limb 0 = 0x2345, limb 1 = 0x0001, and limbs 2 and 3 are zero. A null or empty text gives 4 zero
// limbs.
CBigNum CBigNum::FromHex(const char* text) {
  if (text == nullptr) text = "";
  // A leading sign is dropped, so the magnitude is what gets read.
  if (*text == '+' || *text == '-') ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  const size_t digits = std::strlen(text);
  const size_t needed = (digits + 3) / 4;
  if (needed > static_cast<size_t>(kMaxLimbCount)) {
    throw aError(aError::kOutOfMemory, aError::kOpParse,
                 ByteCountOf(static_cast<int64_t>(std::min<size_t>(needed, INT32_MAX))));
  }
  const int32_t count = RoundLimbCount(static_cast<int32_t>(needed));
  CBigNum x(Uninitialized{}, count, aError::kOpParse, ByteCountOf(count));
  // Limb i takes the four characters ending 4 * i characters before the end of the text.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t limb = 0;
    for (int k = 0; k < 4; ++k) {
      const int64_t position = static_cast<int64_t>(digits) - 4 * static_cast<int64_t>(i) - 4 + k;
      int value = 0;
      if (position >= 0) {
        value = HexDigitValue(text[position]);
        // Any non-hex character in the digits throws, including a space or a second sign.
        if (value < 0) throw aError(aError::kNotHexDigit, aError::kOpParse, 0);
      }
      limb = (limb << 4) | static_cast<uint32_t>(value);
    }
    x.limbs_[i] = static_cast<uint16_t>(limb);
  }
  return x;
}

// The copy keeps the source's limb count, high zero limbs included. An empty source gives an empty
// copy.
CBigNum::CBigNum(const CBigNum& other)
    : limbs_(AllocateLimbs(other.count_, aError::kOpCopy, 0)), count_(other.count_) {
  std::copy(other.limbs_, other.limbs_ + other.count_, limbs_);
}

CBigNum& CBigNum::operator=(const CBigNum& other) {
  if (this == &other) return *this;
  // The new array is allocated before the old one is released, so a failed allocation leaves this
  // number unchanged.
  uint16_t* fresh = AllocateLimbs(other.count_, aError::kOpAssign, ByteCountOf(other.count_));
  std::copy(other.limbs_, other.limbs_ + other.count_, fresh);
  Release();
  limbs_ = fresh;
  count_ = other.count_;
  return *this;
}

// The source is left with no array and a count of 0, which TopLimbIndex reads as zero.
CBigNum::CBigNum(CBigNum&& other) noexcept : limbs_(other.limbs_), count_(other.count_) {
  other.limbs_ = nullptr;
  other.count_ = 0;
}

CBigNum& CBigNum::operator=(CBigNum&& other) noexcept {
  if (this != &other) {
    Release();
    limbs_ = other.limbs_;
    count_ = other.count_;
    other.limbs_ = nullptr;
    other.count_ = 0;
  }
  return *this;
}

CBigNum::~CBigNum() { Release(); }

void CBigNum::Release() noexcept {
  FreeLimbs(limbs_, count_);
  limbs_ = nullptr;
  count_ = 0;
}

// Returns -1 for zero and for an empty number.
int32_t CBigNum::TopLimbIndex() const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (limbs_[i] != 0) return i;
  }
  return -1;
}

// For example, a top limb 0x0003 at index 1 gives 16 + 2 = 18.
int32_t CBigNum::BitLength() const {
  const int32_t top = TopLimbIndex();
  if (top < 0) return 0;
  return 16 * top + SignificantBits16(limbs_[top]);
}

bool CBigNum::Bit(int32_t index) const {
  // Bits beyond the stored limbs read as 0.
  if (index < 0 || index / 16 >= count_) return false;
  return ((limbs_[index / 16] >> (index % 16)) & 1u) != 0;
}

// Returns true when nonzero limbs were cut off, meaning the value changed. If the rounded count
// equals the current one, nothing is reallocated and the result is false. The new array is built
// before the old one is released.
bool CBigNum::Resize(int32_t count) {
  const int32_t rounded = RoundLimbCount(count);
  if (rounded == count_) return false;
  uint16_t* fresh = AllocateLimbs(rounded, aError::kOpResize, ByteCountOf(count_));
  const int32_t kept = std::min(rounded, count_);
  std::copy(limbs_, limbs_ + kept, fresh);
  std::fill(fresh + kept, fresh + rounded, uint16_t{0});
  bool droppedNonZero = false;
  for (int32_t i = kept; i < count_; ++i) droppedNonZero = droppedNonZero || limbs_[i] != 0;
  Release();
  limbs_ = fresh;
  count_ = rounded;
  return droppedNonZero;
}

// For example, 64 limbs with the top nonzero limb at index 40 become 44 limbs. Zero becomes 4
// limbs.
void CBigNum::Normalize() { Resize(TopLimbIndex() + 1); }

CBigNum CBigNum::Add(const CBigNum& a, const CBigNum& b) {
  // One extra limb before rounding leaves room for the last carry. For example, two 4-limb numbers
  // give an 8-limb sum.
  const int32_t count = RoundLimbCount(std::max(a.count_, b.count_) + 1);
  CBigNum sum(Uninitialized{}, count, aError::kOpConstructSized, 0);
  uint32_t carry = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t x = i < a.count_ ? a.limbs_[i] : 0u;
    const uint32_t y = i < b.count_ ? b.limbs_[i] : 0u;
    const uint32_t s = x + y + carry;
    sum.limbs_[i] = static_cast<uint16_t>(s);
    carry = s >> 16;
  }
  return sum;
}

CBigNum CBigNum::Subtract(const CBigNum& a, const CBigNum& b) {
  // Throws instead of wrapping when a < b. The difference keeps a's limb count.
  if (Compare(a, b) < 0) throw aError(aError::kNegativeResult, aError::kOpSubtract, 0);
  CBigNum difference(Uninitialized{}, a.count_, aError::kOpConstructSized, 0);
  uint32_t borrow = 0;
  for (int32_t i = 0; i < a.count_; ++i) {
    const uint32_t x = a.limbs_[i];
    // y reaches 0x10000 when b's limb is 0xFFFF and a borrow is pending. Then x - y truncates to x
    // and the borrow stays 1, which is the right result.
    const uint32_t y = (i < b.count_ ? b.limbs_[i] : 0u) + borrow;
    difference.limbs_[i] = static_cast<uint16_t>(x - y);
    borrow = x < y ? 1u : 0u;
  }
  return difference;
}

// Limbs that were 0 become 0xFFFF and the borrow moves on, stopping at the first nonzero limb. For
// example, limbs {0, 1} (0x10000) become {0xFFFF, 0}.
void CBigNum::Decrement() {
  if (IsZero()) throw aError(aError::kNegativeResult, aError::kOpSubtract, 0);
  for (int32_t i = 0; i < count_; ++i) {
    const uint16_t before = limbs_[i];
    limbs_[i] = static_cast<uint16_t>(before - 1u);
    if (before != 0) break;
  }
}

CBigNum CBigNum::Multiply(const CBigNum& a, const CBigNum& b) {
  const size_t na = BigNumAccess::SignificantWords(a);
  const size_t nb = BigNumAccess::SignificantWords(b);
  // A zero operand gives a 4-limb zero. The size check counts the product's words before any
  // allocation.
  if (na == 0 || nb == 0) return CBigNum();
  if (na + nb > static_cast<size_t>(kMaxLimbCount / kLimbsPerWord)) {
    throw aError(aError::kOutOfMemory, aError::kOpConstructSized, 0);
  }
  WordBuffer wa(na);
  WordBuffer wb(nb);
  BigNumAccess::LoadWords(a, wa.data(), na);
  BigNumAccess::LoadWords(b, wb.data(), nb);
  WordBuffer product(na + nb);
  MultiplyWords(wa.data(), na, wb.data(), nb, product.data());
  return BigNumAccess::FromWords(product.data(), product.size());
}

// quotient and remainder are assigned only after both inputs have been fully read, so they may be
// the same objects as a or b. A zero divisor throws, and a < b gives a zero quotient and a
// normalized copy of a.
void CBigNum::Divide(const CBigNum& a, const CBigNum& b, CBigNum& quotient, CBigNum& remainder) {
  const size_t nb = BigNumAccess::SignificantWords(b);
  if (nb == 0) throw aError(aError::kDivisionByZero, aError::kOpDivide, 0);
  if (Compare(a, b) < 0) {
    CBigNum r = a;
    r.Normalize();
    CBigNum q;
    quotient = std::move(q);
    remainder = std::move(r);
    return;
  }
  const size_t na = BigNumAccess::SignificantWords(a);
  WordBuffer wa(na);
  WordBuffer wb(nb);
  BigNumAccess::LoadWords(a, wa.data(), na);
  BigNumAccess::LoadWords(b, wb.data(), nb);
  WordBuffer q(na - nb + 1);
  WordBuffer r(nb);
  DivideWords(wa.data(), na, wb.data(), nb, q.data(), r.data());
  CBigNum qn = BigNumAccess::FromWords(q.data(), q.size());
  CBigNum rn = BigNumAccess::FromWords(r.data(), r.size());
  quotient = std::move(qn);
  remainder = std::move(rn);
}

CBigNum CBigNum::Mod(const CBigNum& a, const CBigNum& modulus) {
  const size_t nm = BigNumAccess::SignificantWords(modulus);
  if (nm == 0) throw aError(aError::kDivisionByZero, aError::kOpDivide, 0);
  // A value already below the modulus comes back normalized instead of going through the division.
  if (Compare(a, modulus) < 0) {
    CBigNum r = a;
    r.Normalize();
    return r;
  }
  const size_t na = BigNumAccess::SignificantWords(a);
  WordBuffer wa(na);
  WordBuffer wm(nm);
  BigNumAccess::LoadWords(a, wa.data(), na);
  BigNumAccess::LoadWords(modulus, wm.data(), nm);
  WordBuffer r(nm);
  DivideWords(wa.data(), na, wm.data(), nm, nullptr, r.data());
  return BigNumAccess::FromWords(r.data(), r.size());
}

CBigNum CBigNum::PowerMod(const CBigNum& base, const CBigNum& exponent, const CBigNum& modulus) {
  // A zero exponent returns 1 before the modulus is checked, so a zero modulus with a zero
  // exponent still gives 1.
  if (exponent.IsZero()) return CBigNum(1u);
  if (modulus.IsZero()) throw aError(aError::kDivisionByZero, aError::kOpDivide, 0);
  if (!modulus.IsEven()) return BigNumAccess::MontgomeryPowerMod(base, exponent, modulus);
  // Even modulus: the right-to-left binary method directly.
  CBigNum e = exponent;
  CBigNum q = base;
  CBigNum p(1u);
  while (!e.IsZero()) {
    if (e.IsEven()) {
      e >>= 1;
      q = Multiply(q, q);
      q %= modulus;
    } else {
      e.Decrement();
      p = Multiply(p, q);
      p %= modulus;
    }
  }
  return p;
}

CBigNum CBigNum::ShiftRight(int32_t bits) const {
  // A negative count shifts the other way.
  if (bits < 0)
    return BigNumAccess::ShiftLeftBy(*this, static_cast<uint64_t>(-static_cast<int64_t>(bits)));
  return BigNumAccess::ShiftRightBy(*this, static_cast<uint64_t>(bits));
}

CBigNum CBigNum::ShiftLeft(int32_t bits) const {
  if (bits < 0)
    return BigNumAccess::ShiftRightBy(*this, static_cast<uint64_t>(-static_cast<int64_t>(bits)));
  return BigNumAccess::ShiftLeftBy(*this, static_cast<uint64_t>(bits));
}

// Comparison goes by the top nonzero limb, so numbers with different limb counts but the same
// value compare equal.
int CBigNum::Compare(const CBigNum& a, const CBigNum& b) {
  const int32_t ta = a.TopLimbIndex();
  const int32_t tb = b.TopLimbIndex();
  if (ta != tb) return ta < tb ? -1 : 1;
  for (int32_t i = ta; i >= 0; --i) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

// Two random bytes are drawn per requested limb and masked to 15 bits. Limbs added by rounding
// stay zero, so a count of 5 gives 8 limbs, 5 of them random. A count of zero or less draws
// nothing and gives 4 zero limbs.
CBigNum CBigNum::RandomLimbs(int32_t count) {
  const int32_t rounded = RoundLimbCount(count);
  CBigNum x(Uninitialized{}, rounded, aError::kOpConstructSized, 0);
  const int32_t drawn = std::max(count, 0);
  SecureBuffer bytes(2 * static_cast<size_t>(drawn));
  if (drawn > 0) CurrentRandom().Fill(bytes.data(), bytes.size());
  for (int32_t i = 0; i < rounded; ++i) {
    // One 15-bit value (0..32767) per drawn limb.
    x.limbs_[i] = i < drawn ? static_cast<uint16_t>(LoadU16(bytes.data() + 2 * i) & 0x7FFFu) : 0;
  }
  return x;
}

CBigNum CBigNum::Random4Limbs() { return RandomLimbs(4); }

// Draws bits/16 + 1 limbs, then shifts so the highest set bit lands at position bits-1. For
// example, bits = 20 draws 2 limbs; a drawn length of 29 is shifted right by 9. A shorter draw is
// shifted left, with zero low bits. An all-zero draw returns zero.
CBigNum CBigNum::RandomBits(int32_t bits) {
  if (bits <= 0) return CBigNum();
  CBigNum x = RandomLimbs(bits / 16 + 1);
  const int32_t length = x.BitLength();
  if (length == 0) return CBigNum();
  return x.ShiftRight(length - bits);
}

// Writes all count_ limbs, two bytes each, lowest limb first, and returns the byte length up to
// the top nonzero limb. For example, the value 0x0056 in 4 limbs writes 8 bytes and returns 2, and
// zero returns 0.
int32_t CBigNum::ToBytes(uint8_t* destination, size_t capacity) const {
  if (capacity < ByteSize()) {
    throw aError(aError::kDestinationTooSmall, aError::kOpToBytes, ByteCountOf(count_));
  }
  for (int32_t i = 0; i < count_; ++i) StoreU16(destination + 2 * i, limbs_[i]);
  return 2 * TopLimbIndex() + 2;
}

// Only the limbs up to the top nonzero one are written, so zero gives an empty buffer.
SecureBuffer CBigNum::SignificantBytes() const {
  SecureBuffer out(2 * static_cast<size_t>(TopLimbIndex() + 1));
  for (size_t i = 0; i < out.size() / 2; ++i) StoreU16(out.data() + 2 * i, limbs_[i]);
  return out;
}

std::string CBigNum::ToHex() const {
  static const char kDigits[] = "0123456789abcdef";
  const int32_t top = TopLimbIndex();
  if (top < 0) return "0";
  std::string text;
  text.reserve(4 * static_cast<size_t>(top + 1));
  for (int32_t i = top; i >= 0; --i) {
    for (int shift = 12; shift >= 0; shift -= 4)
      text.push_back(kDigits[(limbs_[i] >> shift) & 0xF]);
  }
  // The top limb is nonzero, so a nonzero digit always exists. This strips only its leading zeros;
  // for example, 0x0056 becomes "56".
  const size_t first = text.find_first_not_of('0');
  return text.substr(first);
}

// Each compound operator replaces this number with the static result, so the limb count afterwards
// is the result's. For example, *= and %= leave four limbs per significant word.
CBigNum& CBigNum::operator*=(const CBigNum& other) { return *this = Multiply(*this, other); }
CBigNum& CBigNum::operator%=(const CBigNum& modulus) { return *this = Mod(*this, modulus); }
CBigNum& CBigNum::operator-=(const CBigNum& other) { return *this = Subtract(*this, other); }
CBigNum& CBigNum::operator>>=(int32_t bits) { return *this = ShiftRight(bits); }
CBigNum& CBigNum::operator<<=(int32_t bits) { return *this = ShiftLeft(bits); }

}  // namespace sorvane
