/*
 * Supplies the splitter's two points: the maker's parsed from fixed hex text, the user's read from
 * the SHA-1 digest text of the installation identifier.
 */
#include "backup/EvaluationPoints.h"

#include <utility>

#include "core/crypto/ProviderHash.h"

namespace sorvane {

CBigNum MakerEvaluationPoint() { return CBigNum::FromHex(kMakerPointText); }

bool UserEvaluationPoint(const std::string& installationId, CBigNum& point) {
  std::string digest;
  // A short digest is refused so substr never yields fewer digits than B needs.
  if (ProviderSha1HexText(installationId, digest) != kProviderHashOk ||
      digest.size() < kUserPointDigits) {
    return false;
  }
  try {
    CBigNum value = CBigNum::FromHex(digest.substr(0, kUserPointDigits));
    if (value.IsZero()) return false;
    value.Normalize();
    point = std::move(value);
  } catch (const aError&) {
    return false;  // not hex digits: not a digest text
  }
  return true;
}

}  // namespace sorvane
