// Half-key files: the layout has one image per number, so an accepted file must be exactly the
// image the writer makes of the number read from it.

#include <cstring>

#include "backup/HalfKeyFile.h"
#include "core/common/SecureBuffer.h"
#include "core/crypto/BigNum.h"
#include "fuzz/FuzzTarget.h"

namespace sorvane::fuzz {
namespace {

bool RunHalfKey(const uint8_t* data, size_t size, std::string& violation) {
  CBigNum half;
  if (DecodeHalfKey(data, size, half) != HalfKeyStatus::Ok) return true;
  const SecureBuffer image = EncodeHalfKey(half);
  if (image.size() != size || std::memcmp(image.data(), data, size) != 0) {
    violation = "an accepted half key is not the image of the number read from it";
    return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> HalfKeySeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* hex :
       {"1", "ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff", "123456789abcdef0123456789"}) {
    const SecureBuffer image = EncodeHalfKey(CBigNum::FromHex(hex));
    seeds.emplace_back(image.data(), image.data() + image.size());
  }
  return seeds;
}

}  // namespace

const FuzzTarget kHalfKeyTarget = {"half_key", RunHalfKey, HalfKeySeeds};

}  // namespace sorvane::fuzz
