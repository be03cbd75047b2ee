/*
 * Converts OpenSSL RSA keys to and from a fixed little-endian key blob: a header, the modulus,
 * and, for private blobs, the two primes, both CRT exponents, the coefficient and d. Both export
 * functions check the size limits, fill the header and modulus through StoreHeaderAndModulus, then
 * write any private numbers in a fixed order. KeyFromBlob checks the header and the exact length,
 * loads the numbers, checks that the primes multiply to n, and builds the key through an
 * OSSL_PARAM block. Key files hold a 32-bit length word followed by the blob. ReadKeyFileBlob
 * reads at most what that word may announce and passes it to ParseKeyFileBlob. WriteKeyFile
 * replaces a file by writing a temporary file and renaming it.
 */
#include "core/crypto/KeyBlob.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

using namespace keyblob;

// Writes bn into out as exactly size bytes, least significant first.
bool StoreNumber(const BIGNUM* bn, uint8_t* out, size_t size) {
  // BN_bn2lebinpad zero-fills the high bytes and returns -1 when the number needs more than size
  // bytes. For example, 0x0102 with size 4 gives 02 01 00 00.
  return BN_bn2lebinpad(bn, out, static_cast<int>(size)) == static_cast<int>(size);
}

BignumPtr GetNumber(const EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  // Fails when the key lacks the parameter, as a public key lacks its primes; the caller then owns
  // the returned number.
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return nullptr;
  return BignumPtr(bn);
}

// Reads a little-endian number; secret numbers go to OpenSSL's secure allocation so that the
// parameter block built from them is cleared when it is freed.
BignumPtr LoadNumber(const uint8_t* in, size_t size, bool secret) {
  BignumPtr bn(secret ? BN_secure_new() : BN_new());
  if (!bn) return nullptr;
  if (BN_lebin2bn(in, static_cast<int>(size), bn.get()) == nullptr) return nullptr;
  return bn;
}

bool IsRsa(const EVP_PKEY* key) { return key != nullptr && EVP_PKEY_is_a(key, "RSA") == 1; }

// Bits of the key's modulus when the blob layout can hold it, else 0.
uint32_t BlobBits(const EVP_PKEY* key) {
  // Requiring bits % 16 == 0 makes bits / 16, the size of each half-length field, a whole number
  // of bytes. For 2048 bits that is 128 bytes for each half and 256 for the modulus.
  const int bits = EVP_PKEY_get_bits(key);
  if (bits < static_cast<int>(kMinImportBits) || bits > static_cast<int>(kMaxImportBits) ||
      bits % 16 != 0) {
    return 0;
  }
  return static_cast<uint32_t>(bits);
}

// Header and public part shared by both blob types; returns false when e does not fit 32 bits.
bool StoreHeaderAndModulus(const EVP_PKEY* key, uint8_t type, uint32_t bits, uint8_t* blob,
                           CryptoResult& error) {
  BignumPtr n = GetNumber(key, OSSL_PKEY_PARAM_RSA_N);
  BignumPtr e = GetNumber(key, OSSL_PKEY_PARAM_RSA_E);
  if (!n || !e) {
    error = OpenSslFailure(CryptoFailure::KeyNotExportable);
    return false;
  }
  // The exponent field is 32 bits, so a larger e cannot be exported.
  if (BN_num_bits(e.get()) > 32 || !StoreNumber(n.get(), blob + kModulusOffset, bits / 8)) {
    error = CryptoResult::Failure(CryptoFailure::KeyNotExportable);
    return false;
  }
  // e is padded to four little-endian bytes and read back as a word, so StoreU32 writes it in blob
  // order. For e = 65537 the bytes are 01 00 01 00, which read back as 0x10001. The ignored result
  // cannot fail because e fits in 32 bits.
  uint8_t exponent[4] = {0, 0, 0, 0};
  StoreNumber(e.get(), exponent, sizeof exponent);
  blob[kTypeOffset] = type;
  blob[kVersionOffset] = kBlobVersion;
  StoreU16(blob + kReservedOffset, 0);
  StoreU32(blob + kAlgorithmOffset, kAlgorithmRsaKeyExchange);
  StoreU32(blob + kMagicOffset, type == kPublicKeyBlobType ? kMagicRsa1 : kMagicRsa2);
  StoreU32(blob + kBitLengthOffset, bits);
  StoreU32(blob + kExponentOffset, LoadU32(exponent));
  return true;
}

}  // namespace

bool ExportPublicKeyBlob(const EVP_PKEY* key, std::vector<uint8_t>& blob, CryptoResult& error) {
  ClearOpenSslErrors();
  // NoKey is reported only for a null key; a non-RSA key or an unsupported size gives
  // KeyNotExportable.
  const uint32_t bits = IsRsa(key) ? BlobBits(key) : 0;
  if (bits == 0) {
    error = CryptoResult::Failure(key ? CryptoFailure::KeyNotExportable : CryptoFailure::NoKey);
    return false;
  }
  std::vector<uint8_t> out(PublicBlobSize(bits), 0);
  if (!StoreHeaderAndModulus(key, kPublicKeyBlobType, bits, out.data(), error)) return false;
  // The caller's blob changes only on success.
  blob.swap(out);
  return true;
}

bool ExportPrivateKeyBlob(const EVP_PKEY* key, SecureBuffer& blob, CryptoResult& error) {
  ClearOpenSslErrors();
  const uint32_t bits = IsRsa(key) ? BlobBits(key) : 0;
  if (bits == 0) {
    error = CryptoResult::Failure(key ? CryptoFailure::KeyNotExportable : CryptoFailure::NoKey);
    return false;
  }
  SecureBuffer out(PrivateBlobSize(bits));
  if (!StoreHeaderAndModulus(key, kPrivateKeyBlobType, bits, out.data(), error)) return false;

  // Order of the numbers after the modulus, with their sizes.
  const struct {
    const char* name;
    size_t size;
  } parts[] = {
      {OSSL_PKEY_PARAM_RSA_FACTOR1, bits / 16},      {OSSL_PKEY_PARAM_RSA_FACTOR2, bits / 16},
      {OSSL_PKEY_PARAM_RSA_EXPONENT1, bits / 16},    {OSSL_PKEY_PARAM_RSA_EXPONENT2, bits / 16},
      {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, bits / 16}, {OSSL_PKEY_PARAM_RSA_D, bits / 8},
  };
  // Fields follow the modulus back to back. For 2048 bits the five half-length fields take 128
  // bytes each and d takes 256, matching PrivateBlobSize.
  size_t offset = kModulusOffset + bits / 8;
  for (const auto& part : parts) {
    BignumPtr value = GetNumber(key, part.name);
    if (!value) {
      // A public key, or a private key without its primes and CRT values.
      error = OpenSslFailure(CryptoFailure::KeyNotExportable);
      return false;
    }
    if (!StoreNumber(value.get(), out.data() + offset, part.size)) {
      error = CryptoResult::Failure(CryptoFailure::KeyNotExportable);
      return false;
    }
    offset += part.size;
  }
  // The caller's blob is replaced only once every number has been stored.
  blob = std::move(out);
  return true;
}

EvpPkeyPtr KeyFromBlob(const uint8_t* blob, size_t length, CryptoResult& error) {
  ClearOpenSslErrors();
  // Preset so that every bare early return reports BadKeyBlob; it is cleared only on success.
  error = CryptoResult::Failure(CryptoFailure::BadKeyBlob);
  // The header fields below are read only after the length check has shown they are present.
  if (blob == nullptr || length < kHeaderSize) return nullptr;
  const uint8_t type = blob[kTypeOffset];
  const uint32_t algorithm = LoadU32(blob + kAlgorithmOffset);
  const uint32_t magic = LoadU32(blob + kMagicOffset);
  const uint32_t bits = LoadU32(blob + kBitLengthOffset);
  const uint32_t exponent = LoadU32(blob + kExponentOffset);
  if (type != kPublicKeyBlobType && type != kPrivateKeyBlobType) return nullptr;
  if (blob[kVersionOffset] != kBlobVersion) return nullptr;
  // Import accepts either algorithm id, while export always writes the key-exchange id.
  if (algorithm != kAlgorithmRsaKeyExchange && algorithm != kAlgorithmRsaSignature) return nullptr;
  const bool isPrivate = type == kPrivateKeyBlobType;
  if (magic != (isPrivate ? kMagicRsa2 : kMagicRsa1)) return nullptr;
  if (bits < kMinImportBits || bits > kMaxImportBits || bits % 16 != 0) return nullptr;
  // The length must match the size computed for the announced bits and blob type exactly; trailing
  // bytes are not accepted.
  if (length != (isPrivate ? PrivateBlobSize(bits) : PublicBlobSize(bits))) {
    error = CryptoResult::Failure(CryptoFailure::BadDataLength);
    return nullptr;
  }
  // e must be odd and at least 3, so 1 and every even exponent are refused.
  if (exponent < 3 || exponent % 2 == 0) return nullptr;

  const size_t modulusSize = bits / 8;
  const size_t halfSize = bits / 16;
  BignumPtr n = LoadNumber(blob + kModulusOffset, modulusSize, false);
  BignumPtr e(BN_new());
  if (!n || !e || BN_set_word(e.get(), exponent) != 1) {
    error = OpenSslFailure(CryptoFailure::OperationFailed);
    return nullptr;
  }
  // The modulus must really have the announced length (top byte non-zero) and be odd, so that
  // every block is exactly bits/8 bytes long.
  if (BN_num_bits(n.get()) <= static_cast<int>(bits) - 8 || !BN_is_odd(n.get())) return nullptr;

  ParamBuildPtr build(OSSL_PARAM_BLD_new());
  if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    error = OpenSslFailure(CryptoFailure::OperationFailed);
    return nullptr;
  }
  // Private numbers, kept alive until the parameters are built.
  BignumPtr priv[6];
  if (isPrivate) {
    const char* names[6] = {OSSL_PKEY_PARAM_RSA_FACTOR1,      OSSL_PKEY_PARAM_RSA_FACTOR2,
                            OSSL_PKEY_PARAM_RSA_EXPONENT1,    OSSL_PKEY_PARAM_RSA_EXPONENT2,
                            OSSL_PKEY_PARAM_RSA_COEFFICIENT1, OSSL_PKEY_PARAM_RSA_D};
    size_t offset = kModulusOffset + modulusSize;
    for (int i = 0; i < 6; ++i) {
      // The first five fields are half the modulus size and d is the full size, the same order and
      // sizes ExportPrivateKeyBlob writes.
      const size_t size = i < 5 ? halfSize : modulusSize;
      priv[i] = LoadNumber(blob + offset, size, true);
      offset += size;
      if (!priv[i]) {
        error = OpenSslFailure(CryptoFailure::OperationFailed);
        return nullptr;
      }
    }
    // Cheap consistency check: the primes must multiply to the modulus, and d must not be 0.
    BnCtxPtr ctx(BN_CTX_secure_new());
    BignumPtr product(BN_secure_new());
    // The product lives in secure memory because it is computed from the secret primes.
    if (!ctx || !product || BN_mul(product.get(), priv[0].get(), priv[1].get(), ctx.get()) != 1) {
      error = OpenSslFailure(CryptoFailure::OperationFailed);
      return nullptr;
    }
    // Without the checks for 1, p = 1 and q = n would pass the product test.
    if (BN_cmp(product.get(), n.get()) != 0 || BN_is_zero(priv[5].get()) ||
        BN_is_one(priv[0].get()) || BN_is_one(priv[1].get())) {
      return nullptr;
    }
    for (int i = 0; i < 6; ++i) {
      if (OSSL_PARAM_BLD_push_BN(build.get(), names[i], priv[i].get()) != 1) {
        error = OpenSslFailure(CryptoFailure::OperationFailed);
        return nullptr;
      }
    }
  }
  ParamPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  // The selection asks for a full key pair from a private blob and only the public part otherwise.
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                        params.get()) != 1) {
    error = OpenSslFailure(CryptoFailure::BadKeyBlob);
    return nullptr;
  }
  // Success clears the BadKeyBlob preset.
  error = CryptoResult();
  return EvpPkeyPtr(key);
}

// The public image is the length word followed by the blob, with nothing after it.
std::vector<uint8_t> PublicKeyFileImage(const std::vector<uint8_t>& blob) {
  std::vector<uint8_t> image;
  image.reserve(kLengthFieldSize + blob.size());
  ByteWriter writer(image);
  writer.U32(static_cast<uint32_t>(blob.size()));
  writer.Bytes(blob.data(), blob.size());
  return image;
}

// The private image is the length word, the blob, the creation time, then kCreationStampSize bytes
// copied from stamp, which must hold at least that many bytes.
SecureBuffer PrivateKeyFileImage(const SecureBuffer& blob, const SYSTEMTIME& written,
                                 const uint8_t* stamp) {
  SecureBuffer image(kLengthFieldSize + blob.size() + kCreationTimeSize + kCreationStampSize);
  uint8_t* p = image.data();
  StoreU32(p, static_cast<uint32_t>(blob.size()));
  p += kLengthFieldSize;
  // memcpy is skipped for an empty blob, whose data pointer need not be valid.
  if (!blob.empty()) std::memcpy(p, blob.data(), blob.size());
  p += blob.size();
  written.Store(p);
  p += kCreationTimeSize;
  std::memcpy(p, stamp, kCreationStampSize);
  return image;
}

KeyFileRead ReadKeyFileBlob(const std::filesystem::path& path, SecureBuffer& blob,
                            int* systemError) {
  auto cannotOpen = [systemError](int error) {
    if (systemError != nullptr) *systemError = error;
    return KeyFileRead::CannotOpen;
  };
  // O_NONBLOCK: a FIFO in place of a key file must not hang the open; it is then refused as
  // not a regular file. Regular files ignore the flag.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return cannotOpen(errno);
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return cannotOpen(errno);
  // Non-regular files are reported as EISDIR for a directory and EINVAL for anything else, so the
  // message can name the reason.
  if (!S_ISREG(info.st_mode)) return cannotOpen(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

  // The length word and the longest blob it may announce; bytes after those are never looked
  // at. A read error is the file's being unreadable; a file that ends early is damaged.
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  // Bytes after the length word and the longest allowed blob are never read. A file shorter than
  // the length word still yields a short image, which ParseKeyFileBlob reports as damaged.
  SecureBuffer image(static_cast<size_t>(
      std::min<uint64_t>(fileSize, uint64_t{kLengthFieldSize} + kMaxBlobLength)));
  size_t done = 0;
  while (done < image.size()) {
    const ssize_t n = ::read(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannotOpen(errno);
    // End of file before the size fstat gave, meaning the file shrank while being read.
    if (n == 0) return KeyFileRead::Damaged;
    done += static_cast<size_t>(n);
  }
  return ParseKeyFileBlob(image.data(), image.size(), blob);
}

KeyFileRead ParseKeyFileBlob(const uint8_t* data, size_t size, SecureBuffer& blob) {
  if (size < kLengthFieldSize) return KeyFileRead::Damaged;
  const uint64_t length = LoadU32(data);
  // The subtraction cannot wrap because size has been checked first. For example, with size 10 and
  // length 7, only 6 bytes follow the length word, so the file is damaged. Bytes after the blob,
  // such as the creation time, are ignored here.
  if (length == 0 || length > kMaxBlobLength || length > size - kLengthFieldSize) {
    return KeyFileRead::Damaged;
  }
  // The blob is copied out of the image into a new SecureBuffer.
  blob = SecureBuffer(data + kLengthFieldSize, static_cast<size_t>(length));
  return KeyFileRead::Ok;
}

CryptoResult ReadKeyFileBlobResult(const std::filesystem::path& path, SecureBuffer& blob) {
  int error = 0;
  switch (ReadKeyFileBlob(path, blob, &error)) {
    case KeyFileRead::Ok:
      return CryptoResult();
    case KeyFileRead::CannotOpen:
      return CryptoResult::Failure(CryptoFailure::KeyFileUnreadable, std::strerror(error), path);
    case KeyFileRead::Damaged:
      break;
  }
  // Reached only for Damaged, which carries no system text.
  return CryptoResult::Failure(CryptoFailure::KeyFileDamaged, std::string(), path);
}

bool WriteKeyFile(const std::filesystem::path& path, const uint8_t* data, size_t size,
                  bool privateKey, std::string& error) {
  // The temporary file is created in the target's folder (or "." when the path has none), so the
  // final rename stays within one file system.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp overwrites the XXXXXX in place, which is why the pattern is a mutable string and names
  // the file to unlink or rename.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  auto fail = [&](int code) {
    error = std::strerror(code);
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  };
  // Permissions are set before any key bytes are written. A private key gets 0600 and a public key
  // 0644.
  if (::fchmod(fd, privateKey ? 0600 : 0644) != 0) return fail(errno);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is treated as EIO so the loop cannot spin forever.
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // fsync runs before the rename so the file that appears at path already has its data on disk.
  if (::fsync(fd) != 0) return fail(errno);
  // This failure is handled apart from fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(pattern.c_str());
    error = std::strerror(code);
    return false;
  }
  // rename replaces any existing file at path in one step, so the file there holds either the old
  // or the new contents. On failure the temporary file is removed.
  if (::rename(pattern.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(pattern.c_str());
    error = std::strerror(code);
    return false;
  }
  return true;
}

}  // namespace sorvane
