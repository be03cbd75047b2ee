#include "core/crypto/ProviderKey.h"

#include "core/crypto/KeyBlob.h"
#include "core/crypto/RsaBlock.h"

namespace sorvane {

CProviderKey::CProviderKey(IUserInterface& ui) : ui_(ui) {}

CProviderKey::~CProviderKey() { Release(); }

void CProviderKey::Report(const std::string& systemText) {
  ui_.Error(std::string(Tr(TextId::CryptApiKeyErrorPrefix)) + systemText);
}

void CProviderKey::Release() { key_.reset(); }

int CProviderKey::ImportKeyFile(const std::filesystem::path& path) {
  Release();
  SecureBuffer blob;
  const KeyFileRead read = ReadKeyFileBlob(path, blob);
  if (read == KeyFileRead::Damaged) Report(Tr(TextId::CryptoKeyFileDamaged));
  if (read != KeyFileRead::Ok) return 0;
  return ImportKeyBlob(std::move(blob));
}

int CProviderKey::ImportKeyBlob(SecureBuffer blob) {
  Release();
  std::string error;
  EvpPkeyPtr key = KeyFromBlob(blob.data(), blob.size(), error);
  blob.Wipe();
  if (!key) {
    Report(error);
    return 0;
  }
  key_ = std::move(key);
  return 1;
}

int CProviderKey::DeriveFromText(const std::string&) {
  Release();
  Report(Tr(TextId::CryptoCannotDeriveRsaKey));
  return 0;
}

int CProviderKey::EncryptBlock(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
  if (length > kMaxBlockSize) return 0;
  std::vector<uint8_t> cipher;
  std::string error;
  const bool ok = RsaEncryptBlock(key_.get(), data, length, cipher, error);
  Release();
  // A key longer than 2048 bits would not fit the 256-byte block buffer.
  if (!ok || cipher.size() > kMaxBlockSize) {
    Report(ok ? std::string(Tr(TextId::CryptoBadDataLength)) : error);
    return 0;
  }
  out.swap(cipher);
  return static_cast<int>(out.size());
}

int CProviderKey::DecryptBlock(const uint8_t* data, size_t length, SecureBuffer& out) {
  if (length > kMaxBlockSize) return 0;
  SecureBuffer plain;
  std::string error;
  const bool ok = RsaDecryptBlock(key_.get(), data, length, plain, error);
  Release();
  if (!ok) return 0;
  out = std::move(plain);
  return static_cast<int>(out.size());
}

int CProviderKey::ExportPublicKeyFile(const std::filesystem::path& path) {
  std::vector<uint8_t> blob;
  std::string error;
  if (!ExportPublicKeyBlob(key_.get(), blob, error)) {
    Report(error);
    return 0;
  }
  const std::vector<uint8_t> image = PublicKeyFileImage(blob);
  if (!WriteKeyFile(path, image.data(), image.size(), false, error)) {
    Report(TrFormat(TextId::CryptoKeyFileWriteFailed, path.string().c_str(), error.c_str()));
    return 0;
  }
  return 1;
}

}  // namespace sorvane
