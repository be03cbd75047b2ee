/*
 * Computes the identity digest of a private-key file. Parts of the file are copied into a fixed
 * 386-byte buffer together with a program constant and a fill pattern, the buffer is hashed, and
 * the first 32 bytes of the digest are kept. The path overload reads the file with a size limit
 * and passes its bytes to the byte overload. Load, Store and the comparisons move the 32 bytes in
 * and out of records. Secret material is held only in SecureBuffer.
 */
#include "core/keystore/KeyIdentityDigest.h"

#include <cstring>
#include <fstream>

#include "core/common/SecureBuffer.h"
#include "core/crypto/SHA.h"
#include "core/keystore/FixedValues.h"
#include "platform/LittleEndian.h"

namespace sorvane {

static_assert(KeyIdentityDigest::kConstantSize == fixed::kIdentityConstantSize,
              "identity constant fills its field");

std::optional<KeyIdentityDigest> KeyIdentityDigest::FromPrivateKeyFile(const uint8_t* file,
                                                                       size_t size) {
  // A file shorter than its length word has no blob to measure, so nothing is hashed.
  if (file == nullptr || size < 4) return std::nullopt;
  // The end of the blob is computed in 64 bits, so a length word close to 4 GiB cannot wrap around
  // and pass the next test.
  const uint64_t blobEnd = 4 + static_cast<uint64_t>(LoadU32(file));
  // Example: with L = 400 the blob ends at 404, and the 48-byte record after it needs at least 452
  // bytes.
  if (blobEnd + kKeyTrailerSize > size) return std::nullopt;
  // The 300-byte excerpt at file offset 200 needs at least 500 bytes, even when the blob is short.
  // Its range may overlap the blob and the trailer.
  if (kKeyExcerptFileOffset + kKeyExcerptSize > size) return std::nullopt;

  SecureBuffer buffer(kBufferSize);
  std::memcpy(buffer.data() + kKeyTrailerOffset, file + blobEnd, kKeyTrailerSize);
  std::memcpy(buffer.data() + kKeyExcerptOffset, file + kKeyExcerptFileOffset, kKeyExcerptSize);
  std::memcpy(buffer.data() + kConstantOffset, fixed::kIdentityConstant, kConstantSize);
  // After the four copies, every byte of the buffer is set: 48, 300, 19 and 19 bytes fill all 386.
  std::memset(buffer.data() + kFillOffset, kFillByte, kFillSize);

  SecureBuffer digest(CSHA::kDigestSize);
  // The whole digest goes into a SecureBuffer, and only its first kSize bytes are copied out, so
  // the rest never reaches the result.
  CSHA::Digest(buffer.data(), buffer.size(), digest.data());
  KeyIdentityDigest result;
  std::memcpy(result.bytes.data(), digest.data(), kSize);
  return result;
}

std::optional<KeyIdentityDigest> KeyIdentityDigest::FromPrivateKeyFile(
    const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is requested, so a file larger than the limit shows up as got
  // exceeding it, without reading the rest of the file.
  SecureBuffer file(kMaxKeyFileSize + 1);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const size_t got = static_cast<size_t>(in.gcount());
  // A read that ends early only lowers gcount, and the byte overload then checks whether the bytes
  // form a key file.
  if (got > kMaxKeyFileSize) return std::nullopt;
  return FromPrivateKeyFile(file.data(), got);
}

KeyIdentityDigest KeyIdentityDigest::Load(const uint8_t* in) {
  KeyIdentityDigest d;
  std::memcpy(d.bytes.data(), in, kSize);
  return d;
}

void KeyIdentityDigest::Store(uint8_t* out) const { std::memcpy(out, bytes.data(), kSize); }

// An all-zero digest is the value of a default-constructed object, so IsZero tells whether any
// digest was stored.
bool KeyIdentityDigest::IsZero() const {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

}  // namespace sorvane
