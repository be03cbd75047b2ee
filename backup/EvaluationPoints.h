#pragma once
// The two fixed evaluation points of the key backup. A is the maker's point, a constant; B is
// the user's point, derived from the installation identifier, so it differs between
// installations and the maker can compute it from the identifier in the backup mail.

#include <cstddef>
#include <string>

#include "core/crypto/BigNum.h"

namespace sorvane {

// A, written as hexadecimal text and parsed.
constexpr const char* kMakerPointText = "0x9999999999999999";
// B is read from this many leading hexadecimal digits of the SHA-1 text (56 bits).
constexpr size_t kUserPointDigits = 14;

CBigNum MakerEvaluationPoint();

// B: the first kUserPointDigits characters of the SHA-1 hexadecimal digest of the
// installation identifier text, read as a hexadecimal number. False (point untouched) when
// the digest cannot be made or B would be zero (a zero point would make the user's half equal
// to the key itself).
bool UserEvaluationPoint(const std::string& installationId, CBigNum& point);

}  // namespace sorvane
