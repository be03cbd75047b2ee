#include "core/crypto/ArithmeticUnwrap.h"

#include <algorithm>

#include "core/common/SecureBuffer.h"
#include "core/crypto/BigNum.h"
#include "platform/LittleEndian.h"

namespace sorvane {

void ArithmeticUnwrap(const uint8_t (&wrapped)[kWrappedSessionKeySize],
                      const std::string& modulusHex, const std::string& exponentHex,
                      uint32_t (&sessionKey)[kSessionKeyWords]) {
  // The stored bytes read as one number, most significant byte first.
  SecureBuffer reversed(wrapped, kWrappedSessionKeySize);
  std::reverse(reversed.data(), reversed.data() + reversed.size());
  CBigNum c = CBigNum::FromBytes(reversed.data(), reversed.size());
  c.Normalize();

  const CBigNum d = CBigNum::FromHex(exponentHex);
  const CBigNum n = CBigNum::FromHex(modulusHex);
  CBigNum m = CBigNum::PowerMod(c, d, n);
  m.Normalize();

  // M as 128 bytes, most significant first, with leading zero bytes when it is shorter.
  SecureBuffer block(kWrappedSessionKeySize);
  m.ToBytes(block.data(), block.size());
  std::reverse(block.data(), block.data() + block.size());
  for (size_t i = 0; i < kSessionKeyWords; ++i) sessionKey[i] = LoadU32(block.data() + 4 * i);
}

}  // namespace sorvane
