/*
 * Derives a 32-bit token from the host name alone, hashed over a fixed-size zero-padded buffer.
 */
#include "core/container/CreatorToken.h"

#include <unistd.h>

#include <cstring>

#include "core/crypto/SHA.h"
#include "core/keystore/FixedValues.h"
#include "platform/LittleEndian.h"

namespace sorvane {

uint32_t CreatorTokenFor(const std::string& hostName) {
  uint8_t buffer[fixed::kCreatorBufferSize] = {};
  // Capping at one byte short keeps the buffer's last byte zero.
  const size_t n = hostName.size() < sizeof buffer - 1 ? hostName.size() : sizeof buffer - 1;
  std::memcpy(buffer, hostName.data(), n);
  uint8_t digest[CSHA::kDigestSize];
  CSHA::Digest(buffer, sizeof buffer, digest);
  return LoadU32(digest);
}

uint32_t CreatorToken() {
  char name[256] = {};
  // A failed lookup falls back to the empty name, giving every such computer the same token.
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  return CreatorTokenFor(name);
}

}  // namespace sorvane
