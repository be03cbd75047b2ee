#pragma once
// One recipient entry of a recipient list ("member.dat", "pubkey_member.dat"): 448 bytes in a
// record, of which the first 447 are stored in the file, so the most significant byte of the
// key tag fingerprint never reaches the disk and reads back as zero.
//
//   offset size field
//     0    128  recipient's name (code page 932, zero-padded; 128 bytes fill it completely)
//   128    128  recipient's e-mail address
//   256    128  key file name, without folder (at most 127 bytes, zero-terminated)
//   384      4  reserved, zero
//   388     16  SYSTEMTIME expiry from the auth key's record; zero for none and for public keys
//   404     16  SYSTEMTIME last-write time of the key file when the entry was made (update time)
//   420     16  SYSTEMTIME last use for encryption; zero when never used
//   436      1  issuer code from the auth key's record (0 for public keys)
//   437      3  reserved, zero
//   440      8  key tag fingerprint (low 32 bits = the sender key tag of containers)

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

namespace sorvane {

struct UserData {
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kNameSize = 128;
  static constexpr size_t kMailOffset = kNameOffset + kNameSize;
  static constexpr size_t kMailSize = 128;
  static constexpr size_t kKeyFileOffset = kMailOffset + kMailSize;
  static constexpr size_t kKeyFileSize = 128;
  static constexpr size_t kReserved1Offset = kKeyFileOffset + kKeyFileSize;
  static constexpr size_t kReserved1Size = 4;
  static constexpr size_t kExpiryOffset = kReserved1Offset + kReserved1Size;
  static constexpr size_t kUpdateTimeOffset = kExpiryOffset + SYSTEMTIME::kSize;
  static constexpr size_t kLastUseOffset = kUpdateTimeOffset + SYSTEMTIME::kSize;
  static constexpr size_t kIssuerOffset = kLastUseOffset + SYSTEMTIME::kSize;
  static constexpr size_t kReserved2Offset = kIssuerOffset + 1;
  static constexpr size_t kReserved2Size = 3;
  static constexpr size_t kKeyTagOffset = kReserved2Offset + kReserved2Size;
  static constexpr size_t kSize = kKeyTagOffset + 8;
  static constexpr size_t kStoredSize = kSize - 1;

  // Longest texts accepted, in code page 932 bytes. The key file name keeps one byte for its
  // terminating zero so that it never runs into the next field.
  static constexpr size_t kMaxNameBytes = kNameSize;
  static constexpr size_t kMaxMailBytes = kMailSize;
  static constexpr size_t kMaxKeyFileNameBytes = kKeyFileSize - 1;

  std::string name;         // UTF-8
  std::string mail;         // UTF-8
  std::string keyFileName;  // UTF-8, no folder
  SYSTEMTIME expiry;
  SYSTEMTIME updateTime;
  SYSTEMTIME lastUse;
  uint8_t issuerCode = 0;
  uint64_t keyTag = 0;

  // Writes kSize bytes (texts converted to code page 932, reserved bytes zero).
  void Store(uint8_t* out) const;
  // Reads kSize bytes.
  static UserData Load(const uint8_t* in);
  // The stored form: kStoredSize bytes read into a record whose last byte is zero.
  static UserData LoadStored(const uint8_t* in);

  // True when the key file name, lower-cased, ends in "-auth.vpub".
  bool IsAuthKey() const;
  // The low 32 bits of the key tag, which lookups compare.
  uint32_t KeyTagLow() const { return static_cast<uint32_t>(keyTag); }
};

static_assert(UserData::kReserved1Offset == 384, "UserData reserved bytes");
static_assert(UserData::kExpiryOffset == 388, "UserData expiry");
static_assert(UserData::kUpdateTimeOffset == 404, "UserData update time");
static_assert(UserData::kLastUseOffset == 420, "UserData last use");
static_assert(UserData::kIssuerOffset == 436, "UserData issuer code");
static_assert(UserData::kKeyTagOffset == 440, "UserData key tag fingerprint");
static_assert(UserData::kSize == 448 && UserData::kStoredSize == 447, "UserData sizes");

}  // namespace sorvane
