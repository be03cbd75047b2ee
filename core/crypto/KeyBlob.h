#pragma once
// RSA key blobs and the key files that frame them.
//
// Public-key blob (type 6) and private-key blob (type 7) of an RSA key-exchange key, every
// number little-endian, least significant byte first:
//   0  u8  blob type (6 public, 7 private)      8  u32 magic "RSA1" (public) / "RSA2" (private)
//   1  u8  blob version 2                       12 u32 modulus length in bits
//   2  u16 reserved 0                           16 u32 public exponent
//   4  u32 key algorithm 0xA400 (RSA key exchange)
//   20 modulus (bits/8 bytes); the private blob continues with prime1, prime2, exponent1,
//   exponent2, coefficient (bits/16 bytes each) and the private exponent (bits/8 bytes).
// For the 1024-bit keys the program makes: 148 and 596 bytes.
//
// Key files: u32 blob length L, then L blob bytes. A private-key file continues with the
// 16-byte local SYSTEMTIME of writing and a 32-byte creation stamp.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/OpenSslHandles.h"
#include "platform/SystemTime.h"

namespace sorvane {

namespace keyblob {

constexpr uint8_t kPublicKeyBlobType = 6;
constexpr uint8_t kPrivateKeyBlobType = 7;
constexpr uint8_t kBlobVersion = 2;
constexpr uint32_t kAlgorithmRsaKeyExchange = 0xA400;  // CALG_RSA_KEYX
constexpr uint32_t kAlgorithmRsaSignature = 0x2400;    // CALG_RSA_SIGN, accepted on import
constexpr uint32_t kMagicRsa1 = 0x31415352;            // "RSA1" read little-endian
constexpr uint32_t kMagicRsa2 = 0x32415352;            // "RSA2"

constexpr uint32_t kKeyBits = 1024;
constexpr uint32_t kPublicExponent = 65537;

// Field offsets inside a blob.
constexpr size_t kTypeOffset = 0;
constexpr size_t kVersionOffset = 1;
constexpr size_t kReservedOffset = 2;
constexpr size_t kAlgorithmOffset = 4;
constexpr size_t kMagicOffset = 8;
constexpr size_t kBitLengthOffset = 12;
constexpr size_t kExponentOffset = 16;
constexpr size_t kModulusOffset = 20;
constexpr size_t kHeaderSize = kModulusOffset;

// Sizes of the blobs of a key with the given modulus length (a multiple of 16 bits).
constexpr size_t PublicBlobSize(uint32_t bits) { return kHeaderSize + bits / 8; }
constexpr size_t PrivateBlobSize(uint32_t bits) {
  return kHeaderSize + 2 * (bits / 8) + 5 * (bits / 16);
}

// The 1024-bit layout the rest of the program relies on.
constexpr size_t kModulusSize = kKeyBits / 8;
constexpr size_t kPrimeSize = kKeyBits / 16;
constexpr size_t kPublicKeyBlobSize = PublicBlobSize(kKeyBits);
constexpr size_t kPrivateKeyBlobSize = PrivateBlobSize(kKeyBits);
constexpr size_t kPrime1Offset = kModulusOffset + kModulusSize;
constexpr size_t kPrime2Offset = kPrime1Offset + kPrimeSize;
constexpr size_t kExponent1Offset = kPrime2Offset + kPrimeSize;
constexpr size_t kExponent2Offset = kExponent1Offset + kPrimeSize;
constexpr size_t kCoefficientOffset = kExponent2Offset + kPrimeSize;
constexpr size_t kPrivateExponentOffset = kCoefficientOffset + kPrimeSize;
static_assert(kPublicKeyBlobSize == 148, "public-key blob of a 1024-bit key");
static_assert(kPrivateKeyBlobSize == 596, "private-key blob of a 1024-bit key");
static_assert(kPrivateExponentOffset + kModulusSize == kPrivateKeyBlobSize,
              "exponent ends the blob");

// Key files.
constexpr size_t kLengthFieldSize = 4;
constexpr size_t kCreationTimeSize = SYSTEMTIME::kSize;
constexpr size_t kCreationStampSize = 32;
constexpr size_t kCreationStampDigestOffset = 16;  // stamp = digest bytes 16..47
constexpr size_t kPublicKeyFileSize = kLengthFieldSize + kPublicKeyBlobSize;
constexpr size_t kPrivateKeyFileSize =
    kLengthFieldSize + kPrivateKeyBlobSize + kCreationTimeSize + kCreationStampSize;
constexpr size_t kKeyFileModulusOffset = kLengthFieldSize + kModulusOffset;
constexpr size_t kKeyFilePrivateExponentOffset = kLengthFieldSize + kPrivateExponentOffset;
static_assert(kPublicKeyFileSize == 152, "public-key file");
static_assert(kPrivateKeyFileSize == 648, "private-key file");
static_assert(kKeyFileModulusOffset == 24, "modulus in a key file");
static_assert(kKeyFilePrivateExponentOffset == 472, "private exponent in a private-key file");

// No key blob this layer reads is longer: a larger length word marks a damaged file.
constexpr size_t kMaxBlobLength = 4096;
// Modulus lengths accepted on import.
constexpr uint32_t kMinImportBits = 512;
constexpr uint32_t kMaxImportBits = 16384;

}  // namespace keyblob

// Public-key blob of an RSA key. On failure returns false with a failure in error.
bool ExportPublicKeyBlob(const EVP_PKEY* key, std::vector<uint8_t>& blob, CryptoResult& error);
// Private-key blob (plain) of an RSA key pair that carries its primes and CRT values.
bool ExportPrivateKeyBlob(const EVP_PKEY* key, SecureBuffer& blob, CryptoResult& error);
// The key held by a public- or private-key blob. The blob must be exactly as long as its
// header announces; the numbers of a private blob must belong together (modulus = p * q).
// Returns null with a failure in error.
EvpPkeyPtr KeyFromBlob(const uint8_t* blob, size_t length, CryptoResult& error);

// File images of the two key files.
std::vector<uint8_t> PublicKeyFileImage(const std::vector<uint8_t>& blob);
// stamp: the kCreationStampSize creation-stamp bytes.
SecureBuffer PrivateKeyFileImage(const SecureBuffer& blob, const SYSTEMTIME& written,
                                 const uint8_t* stamp);

enum class KeyFileRead {
  Ok,
  CannotOpen,  // missing, not a regular file, or not readable (permissions, I/O error)
  Damaged,     // the length word asks for more bytes than the file holds, or is absurd
};
// Reads the blob of a key file: the length word and exactly that many bytes after it. On
// CannotOpen, *systemError (when given) is the system's error number: EISDIR or EINVAL for a
// folder or another file that is not a regular one.
KeyFileRead ReadKeyFileBlob(const std::filesystem::path& path, SecureBuffer& blob,
                            int* systemError = nullptr);
// The same for a key file's bytes in memory: Ok or Damaged.
KeyFileRead ParseKeyFileBlob(const uint8_t* data, size_t size, SecureBuffer& blob);
// ReadKeyFileBlob as a result: KeyFileUnreadable (with the system's cause) or KeyFileDamaged,
// naming the file.
CryptoResult ReadKeyFileBlobResult(const std::filesystem::path& path, SecureBuffer& blob);

// Writes a key file through a temporary file in the same folder that is renamed into place,
// so that a failure leaves neither a partial file nor a lost old one. Private files get
// owner-only permissions, public ones are readable by all. Returns false with the system's
// reason in error.
bool WriteKeyFile(const std::filesystem::path& path, const uint8_t* data, size_t size,
                  bool privateKey, std::string& error);

}  // namespace sorvane
