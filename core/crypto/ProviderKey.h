#pragma once
// CProviderKey: one imported RSA key that encrypts or decrypts a single block of up to 256
// bytes. After EncryptBlock or DecryptBlock the object holds no key: every block needs a new
// import. Failures are shown with the "CryptAPIエラー... : " prefix and the system text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/common/UserInterface.h"
#include "core/crypto/OpenSslHandles.h"

namespace sorvane {

class CProviderKey {
 public:
  static constexpr size_t kMaxBlockSize = 256;

  explicit CProviderKey(IUserInterface& ui);
  ~CProviderKey();
  CProviderKey(const CProviderKey&) = delete;
  CProviderKey& operator=(const CProviderKey&) = delete;

  // Imports the blob of a public- or private-key file. 1; 0 without a report when the file
  // cannot be opened; 0 after a report when it is damaged or its blob is refused.
  int ImportKeyFile(const std::filesystem::path& path);
  // Imports a blob held in memory; the buffer is taken over and wiped after the attempt.
  // 1, or 0 after a report.
  int ImportKeyBlob(SecureBuffer blob);
  // Asks for an RSA key derived from the SHA-1 hash of text. RSA keys cannot be derived from a
  // hash, so this is refused: 0 after a report, no key held.
  int DeriveFromText(const std::string& text);
  // Encrypts length bytes with PKCS #1 v1.5 padding into out (least significant byte first)
  // and returns its length (128 for the program's keys). 0 without any other effect when
  // length exceeds 256; 0 after a report on failure. The key is released once tried.
  int EncryptBlock(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
  // Decrypts a block stored least significant byte first; returns the plain length, or 0
  // (failures are not reported). The key is released once tried.
  int DecryptBlock(const uint8_t* data, size_t length, SecureBuffer& out);
  // Writes the public part of the held key as a public-key file. 1, or 0 after a report.
  int ExportPublicKeyFile(const std::filesystem::path& path);
  // Drops the held key.
  void Release();

  bool HasKey() const { return key_ != nullptr; }

 private:
  void Report(const std::string& systemText);

  IUserInterface& ui_;
  EvpPkeyPtr key_;
};

}  // namespace sorvane
