/*
 * Gathers the eight fuzz targets into one list that is built on the first call and shared
 * afterwards.
 */
#include "fuzz/FuzzTarget.h"

namespace sorvane::fuzz {

const std::vector<FuzzTarget>& AllFuzzTargets() {
  static const std::vector<FuzzTarget> targets = {
      kContainerLayoutTarget, kKeyFileTarget,   kListFileTarget, kAuthHistoryTarget,
      kSettingsTarget,        kQrKeyTextTarget, kHalfKeyTarget,  kDecryptionTarget};
  return targets;
}

}  // namespace sorvane::fuzz
