#pragma once
// CProviderKey: one imported RSA key that encrypts or decrypts a single block of up to 256
// bytes. After EncryptBlock or DecryptBlock the object holds no key: every block needs a new
// import. Operations return a CryptoResult; the caller words failures.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/CryptoResult.h"
#include "core/crypto/OpenSslHandles.h"

namespace sorvane {

class CProviderKey {
 public:
  static constexpr size_t kMaxBlockSize = 256;

  CProviderKey() = default;
  ~CProviderKey();
  CProviderKey(const CProviderKey&) = delete;
  CProviderKey& operator=(const CProviderKey&) = delete;

  // Imports the blob of a public- or private-key file (KeyFileUnreadable, KeyFileDamaged, or
  // the blob refused).
  CryptoResult ImportKeyFile(const std::filesystem::path& path);
  // Imports a blob held in memory; the buffer is taken over and wiped after the attempt.
  CryptoResult ImportKeyBlob(SecureBuffer blob);
  // Asks for an RSA key derived from the SHA-1 hash of text. RSA keys cannot be derived from a
  // hash, so this is refused (CannotDeriveRsaKey), no key held.
  CryptoResult DeriveFromText(const std::string& text);
  // Encrypts length bytes with PKCS #1 v1.5 padding into out (least significant byte first;
  // 128 bytes for the program's keys). BlockTooLong without any other effect when length
  // exceeds 256. The key is released once tried.
  CryptoResult EncryptBlock(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
  // Decrypts a block stored least significant byte first into out. The key is released once
  // tried.
  CryptoResult DecryptBlock(const uint8_t* data, size_t length, SecureBuffer& out);
  // Writes the public part of the held key as a public-key file.
  CryptoResult ExportPublicKeyFile(const std::filesystem::path& path);
  // Drops the held key.
  void Release();

  bool HasKey() const { return key_ != nullptr; }

 private:
  EvpPkeyPtr key_;
};

}  // namespace sorvane
