#include "net/KeyHexText.h"

#include <fstream>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

constexpr uint32_t kPublicBlobLength = 148;
constexpr uint32_t kPrivateBlobLength = 596;
constexpr uint8_t kPublicBlobType = 6;
constexpr uint8_t kPrivateBlobType = 7;

// Reads a whole key file (at most the private-key size) into out; false when the file cannot
// be read or is not one of the two key-file layouts. kind receives the blob type.
bool LoadKeyFile(const std::filesystem::path& file, SecureBuffer& out, uint8_t* kind) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return false;
  if (size != CKeyHexText::kPublicKeyFileSize && size != CKeyHexText::kPrivateKeyFileSize)
    return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.Resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (static_cast<size_t>(in.gcount()) != out.size()) return false;
  // The length word must describe the file it sits in, and the blob type must match it.
  const uint32_t length = LoadU32(out.data());
  const uint8_t type = out[4];
  if (size == CKeyHexText::kPublicKeyFileSize) {
    if (length != kPublicBlobLength || type != kPublicBlobType) return false;
  } else {
    if (length != kPrivateBlobLength || type != kPrivateBlobType) return false;
  }
  *kind = type;
  return true;
}

}  // namespace

CKeyHexText::~CKeyHexText() { Clear(); }

void CKeyHexText::Clear() {
  SecureWipe(privateExponent_.data(), privateExponent_.size());
  privateExponent_.clear();
  modulus_.clear();
}

std::string CKeyHexText::ReversedHex(const unsigned char* data) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(kNumberSize * 2);
  for (size_t i = kNumberSize; i-- > 0;) {
    text += kHex[data[i] >> 4];
    text += kHex[data[i] & 0x0F];
  }
  return text;
}

int CKeyHexText::ReadPublicKey(const std::filesystem::path& keyFile) {
  Clear();
  SecureBuffer bytes;
  uint8_t kind = 0;
  if (!LoadKeyFile(keyFile, bytes, &kind)) return 0;
  modulus_ = ReversedHex(bytes.data() + kModulusOffset);
  return 1;
}

int CKeyHexText::ReadKeyPair(const std::filesystem::path& privateKeyFile) {
  Clear();
  SecureBuffer bytes;
  uint8_t kind = 0;
  if (!LoadKeyFile(privateKeyFile, bytes, &kind) || kind != kPrivateBlobType) return 0;
  modulus_ = ReversedHex(bytes.data() + kModulusOffset);
  privateExponent_ = ReversedHex(bytes.data() + kPrivateExponentOffset);
  return 1;
}

}  // namespace sorvane
