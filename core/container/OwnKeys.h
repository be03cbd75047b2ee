#pragma once
// OwnKeys: the user's two key files as the encryption and decryption jobs use them, read into
// memory by the jobs: the public-key file (length word and blob) and the private-key
// file (length word, private blob, time of writing, creation stamp). The private image is a
// secret and lives in a SecureBuffer. The work folder hands in keys it holds in memory instead
// of paths.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/CryptoResult.h"
#include "core/crypto/OwnSlotKey.h"
#include "core/keystore/KeyIdentityDigest.h"

namespace sorvane {

struct OwnKeys {
  // Key files are small; anything larger is not a key file and is not read.
  static constexpr size_t kMaxKeyFileSize = 64 * 1024;

  std::filesystem::path publicKeyPath;
  std::filesystem::path privateKeyPath;
  std::vector<uint8_t> publicKeyFile;  // u32 L, then L blob bytes
  SecureBuffer privateKeyFile;         // u32 L, L blob bytes, 48 more bytes

  // Reads a whole key file (regular files only, at most kMaxKeyFileSize bytes). False when it
  // cannot be read.
  static bool ReadKeyFile(const std::filesystem::path& path, std::vector<uint8_t>& out);
  static bool ReadKeyFile(const std::filesystem::path& path, SecureBuffer& out);

  // The blob of the public-key file (the bytes after its length word); empty when the length
  // word does not fit the file.
  std::vector<uint8_t> PublicBlob() const;
  // The private blob (a copy in a SecureBuffer); empty when the length word does not fit.
  SecureBuffer PrivateBlob() const;
  // The KeyIdentityDigest of the private-key file.
  std::optional<KeyIdentityDigest> IdentityDigest() const;
  // The modulus and private exponent as 256 lowercase hex digits, most significant first
  // (file offsets 24 and 472). Empty when the image is too short.
  std::string ModulusHexText() const;
  SecureBuffer PrivateExponentHexText() const;

  // The key pair ready for the slot search, made from the two images at the first call and kept
  // (copies share it), so that a job opening many containers makes it once. result: the
  // outcome of making it, the same at every call.
  const COwnSlotKey& SlotKey(CryptoResult& result) const;

 private:
  struct PreparedSlotKey {
    COwnSlotKey key;
    CryptoResult result;
  };
  mutable std::shared_ptr<const PreparedSlotKey> slotKey_;
};

// A public-key file image is well formed: u32 L (1..4096) and exactly L bytes after it.
bool IsPublicKeyFileImage(const std::vector<uint8_t>& image);

}  // namespace sorvane
