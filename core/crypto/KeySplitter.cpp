#include "core/crypto/KeySplitter.h"

#include <stdexcept>
#include <utility>

namespace sorvane {

namespace {
// A multiplier of the wanted length is found on the first draw unless every drawn 15-bit value
// was zero; a source that keeps giving zeros is broken and must not hang the backup.
constexpr int kMaxMultiplierDraws = 64;
}  // namespace

CKeySplitter::CKeySplitter()
    : x1_(CBigNum::Random4Limbs()), x2_(CBigNum::Random4Limbs()), held_(true) {}

CKeySplitter::CKeySplitter(const CBigNum& x1, const CBigNum& x2) : x1_(x1), x2_(x2), held_(true) {}

CKeySplitter::~CKeySplitter() { Release(); }

void CKeySplitter::Release() {
  // CBigNum wipes its limbs when they are released.
  x1_ = CBigNum();
  x2_ = CBigNum();
  held_ = false;
}

void CKeySplitter::Split(const CBigNum& secret, CBigNum& share1, CBigNum& share2) const {
  CBigNum multiplier;
  Split(secret, share1, share2, multiplier);
}

void CKeySplitter::Split(const CBigNum& secret, CBigNum& share1, CBigNum& share2,
                         CBigNum& multiplier) const {
  // For a zero secret b - 1 would be -1, a length no number has; such tiny secrets get r = 0.
  const int32_t bits = secret.BitLength() > 0 ? secret.BitLength() - 1 : 0;
  CBigNum r = CBigNum::RandomBits(bits);
  for (int draws = 1; r.BitLength() != bits; ++draws) {
    if (draws >= kMaxMultiplierDraws) {
      throw std::runtime_error("CKeySplitter: the random source yields only zeros");
    }
    r = CBigNum::RandomBits(bits);
  }
  CBigNum s1 = CBigNum::Add(CBigNum::Multiply(r, x1_), secret);
  CBigNum s2 = CBigNum::Add(CBigNum::Multiply(r, x2_), secret);
  s1.Normalize();
  s2.Normalize();
  share1 = std::move(s1);
  share2 = std::move(s2);
  multiplier = std::move(r);
}

bool CKeySplitter::Recover(const CBigNum& share1, const CBigNum& share2, CBigNum& secret) const {
  const int order = CBigNum::Compare(x1_, x2_);
  if (order == 0) return false;
  // share1 - share2 = r * (x1 - x2): both differences have the same sign.
  const bool firstLarger = order > 0;
  const CBigNum& high = firstLarger ? share1 : share2;
  const CBigNum& low = firstLarger ? share2 : share1;
  if (high < low) return false;
  const CBigNum dx = firstLarger ? x1_ - x2_ : x2_ - x1_;
  CBigNum r;
  CBigNum rest;
  CBigNum::Divide(high - low, dx, r, rest);
  if (!rest.IsZero()) return false;
  const CBigNum r1 = r * x1_;
  const CBigNum r2 = r * x2_;
  if (share1 < r1 || share2 < r2) return false;
  CBigNum s = share1 - r1;
  if (s != share2 - r2) return false;
  s.Normalize();
  secret = std::move(s);
  return true;
}

}  // namespace sorvane
