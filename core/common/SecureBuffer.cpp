/*
 * Implements SecureBuffer's wiping with OPENSSL_cleanse, so bytes are wiped before being replaced
 * or freed.
 */
#include "core/common/SecureBuffer.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace sorvane {

void SecureWipe(void* data, size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

void SecureBuffer::Wipe() { SecureWipe(bytes_.data(), bytes_.size()); }

// Example: resizing 4 bytes to 8 keeps 4 and zero-fills 4; the old storage is wiped before the
// swap frees it.
void SecureBuffer::Resize(size_t size) {
  std::vector<uint8_t> grown(size, 0);
  std::copy_n(bytes_.begin(), std::min(size, bytes_.size()), grown.begin());
  Wipe();
  bytes_.swap(grown);
}

void SecureBuffer::Assign(const uint8_t* data, size_t size) {
  Wipe();
  bytes_.assign(data, data + size);
}

}  // namespace sorvane
