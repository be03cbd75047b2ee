#pragma once
// Key texts for the service requests: the RSA modulus (and, from a private-key file, the
// private exponent) as 256 lower-case hex digits, most significant byte first. The key blobs
// store these numbers least significant byte first.

#include <filesystem>
#include <string>

namespace sorvane {

class CKeyHexText {
 public:
  // Key-file layout: a 4-byte blob length, the 20-byte blob header (type, version, reserved,
  // algorithm, magic, bit length, exponent), then the modulus; in a private-key blob the
  // private exponent follows five further numbers (two of 128 bytes' worth, 320 bytes in all).
  static constexpr size_t kModulusOffset = 4 + 20;
  static constexpr size_t kNumberSize = 128;
  static constexpr size_t kPrivateExponentOffset = kModulusOffset + kNumberSize + 320;
  static constexpr size_t kPublicKeyFileSize = 152;
  static constexpr size_t kPrivateKeyFileSize = 648;
  static_assert(kPrivateExponentOffset + kNumberSize == 4 + 596, "exponent ends the blob");
  static_assert(kPrivateKeyFileSize == 4 + 596 + 16 + 32, "private-key file layout");

  CKeyHexText() = default;
  ~CKeyHexText();
  CKeyHexText(const CKeyHexText&) = delete;
  CKeyHexText& operator=(const CKeyHexText&) = delete;

  // Modulus text from a public-key file (152 bytes) or a private-key file (648 bytes). 1 on
  // success; 0 when the file is missing, unreadable or not a well-formed key file of either
  // kind, leaving the texts empty.
  int ReadPublicKey(const std::filesystem::path& keyFile);
  // Modulus and private-exponent texts from a private-key file. 1 on success, 0 as above.
  int ReadKeyPair(const std::filesystem::path& privateKeyFile);

  const std::string& ModulusText() const { return modulus_; }
  const std::string& PrivateExponentText() const { return privateExponent_; }

  // The 128 bytes at data, taken from the last to the first, as "%02x" pairs.
  static std::string ReversedHex(const unsigned char* data);

 private:
  void Clear();
  std::string modulus_;
  std::string privateExponent_;
};

}  // namespace sorvane
