#pragma once
// CKeySplitter: the two-share split used by key backup. A secret s (a whole private-key file
// read as one number) becomes share1 = r * x1 + s and share2 = r * x2 + s with a fresh random
// r of one bit fewer than s. Either share alone does not give s; both shares together with the
// two x-coordinates do.

#include "core/crypto/BigNum.h"

namespace sorvane {

class CKeySplitter {
 public:
  // x1 and x2 are random 4-limb numbers.
  CKeySplitter();
  CKeySplitter(const CBigNum& x1, const CBigNum& x2);
  ~CKeySplitter();
  CKeySplitter(const CKeySplitter&) = delete;
  CKeySplitter& operator=(const CKeySplitter&) = delete;

  bool IsHeld() const { return held_; }
  const CBigNum& X1() const { return x1_; }
  const CBigNum& X2() const { return x2_; }

  // b = bit length of secret; r = CBigNum::RandomBits(b - 1), drawn again until its bit
  // length is exactly b - 1 (r is zero for secrets of 0 or 1 bit). Shares are normalized.
  // Raises aError (and std::runtime_error when the random source keeps yielding zero).
  void Split(const CBigNum& secret, CBigNum& share1, CBigNum& share2) const;
  // The same, also handing back r (for checks).
  void Split(const CBigNum& secret, CBigNum& share1, CBigNum& share2, CBigNum& multiplier) const;

  // The inverse: r = (share1 - share2) / (x1 - x2) (or the mirrored form when x2 > x1),
  // s = share1 - r * x1. Returns false, leaving secret untouched, when the shares do not
  // belong together for these x-coordinates (x1 = x2, inexact division, or the two shares
  // giving different secrets).
  bool Recover(const CBigNum& share1, const CBigNum& share2, CBigNum& secret) const;

  // Overwrites and drops both x-coordinates; the splitter is then no longer held.
  void Release();

 private:
  CBigNum x1_;
  CBigNum x2_;
  bool held_ = false;
};

}  // namespace sorvane
