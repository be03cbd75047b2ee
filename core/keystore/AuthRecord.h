#pragma once
// The record an auth key carries, 115 bytes before it is encrypted for the certified person
// (the encrypted 128-byte block sits at offset 156 of the auth key file):
//
//   offset size field
//     0     32  KeyIdentityDigest of the certifier
//    32     20  certifier's name (code page 932; 20 bytes fill it, with no terminating zero)
//    52     30  certifier's e-mail address (same rule)
//    82     16  SYSTEMTIME: local time at which the auth key was made
//    98      1  issuer code: 1 made by authenticating a key file, 2 by the reverse operation
//    99     16  SYSTEMTIME: expiry (time part 23:59:59); all zero for none

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

namespace sorvane {

struct AuthRecord {
  static constexpr size_t kDigestOffset = 0;
  static constexpr size_t kDigestSize = 32;
  static constexpr size_t kNameOffset = kDigestOffset + kDigestSize;
  static constexpr size_t kNameSize = 20;
  static constexpr size_t kMailOffset = kNameOffset + kNameSize;
  static constexpr size_t kMailSize = 30;
  static constexpr size_t kCreatedOffset = kMailOffset + kMailSize;
  static constexpr size_t kIssuerOffset = kCreatedOffset + SYSTEMTIME::kSize;
  static constexpr size_t kExpiryOffset = kIssuerOffset + 1;
  static constexpr size_t kSize = kExpiryOffset + SYSTEMTIME::kSize;

  static constexpr uint8_t kIssuerAuthenticate = 1;
  static constexpr uint8_t kIssuerReverse = 2;

  std::array<uint8_t, kDigestSize> digest{};
  std::string name;  // UTF-8; stored cut to 20 code page 932 bytes
  std::string mail;  // UTF-8; stored cut to 30 bytes
  SYSTEMTIME created;
  uint8_t issuerCode = 0;
  SYSTEMTIME expiry;

  AuthRecord() = default;
  ~AuthRecord();
  AuthRecord(const AuthRecord&) = default;
  AuthRecord& operator=(const AuthRecord&) = default;

  // Writes kSize bytes (zero-filled first).
  void Store(uint8_t* out) const;
  // Reads kSize bytes.
  static AuthRecord Load(const uint8_t* in);

  // Readers map issuer codes 0, 1 and 2 to themselves and anything else to -1.
  static int MapIssuerCode(uint8_t code) { return code <= 2 ? code : -1; }
};

static_assert(AuthRecord::kNameOffset == 32, "AuthRecord name");
static_assert(AuthRecord::kMailOffset == 52, "AuthRecord e-mail");
static_assert(AuthRecord::kCreatedOffset == 82, "AuthRecord creation time");
static_assert(AuthRecord::kIssuerOffset == 98, "AuthRecord issuer code");
static_assert(AuthRecord::kExpiryOffset == 99, "AuthRecord expiry");
static_assert(AuthRecord::kSize == 115, "AuthRecord size");

}  // namespace sorvane
