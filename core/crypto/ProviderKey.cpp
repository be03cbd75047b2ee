/*
 * Holds at most one key, imported from a key file or a blob, and spends it on one RSA block:
 * EncryptBlock and DecryptBlock hand it to the RsaBlock functions and release it whether or not
 * they succeed, so each block needs a fresh import.
 */
#include "core/crypto/ProviderKey.h"

#include <cstring>

#include "core/crypto/KeyBlob.h"
#include "core/crypto/RsaBlock.h"

namespace sorvane {

CProviderKey::~CProviderKey() { Release(); }

void CProviderKey::Release() { key_.reset(); }

CryptoResult CProviderKey::ImportKeyFile(const std::filesystem::path& path) {
  // Dropping the old key first means any failed import leaves the object with no key.
  Release();
  SecureBuffer blob;
  int error = 0;
  switch (ReadKeyFileBlob(path, blob, &error)) {
    case KeyFileRead::Ok:
      return ImportKeyBlob(std::move(blob));
    case KeyFileRead::CannotOpen:
      return CryptoResult::Failure(CryptoFailure::KeyFileUnreadable, std::strerror(error), path);
    case KeyFileRead::Damaged:
      break;
  }
  // Damaged breaks out of the switch to this failure, which carries no system error text.
  return CryptoResult::Failure(CryptoFailure::KeyFileDamaged, std::string(), path);
}

CryptoResult CProviderKey::ImportKeyBlob(SecureBuffer blob) {
  Release();
  CryptoResult result;
  EvpPkeyPtr key = KeyFromBlob(blob.data(), blob.size(), result);
  // The blob is wiped before the result is checked, so key material is cleared on failure too.
  blob.Wipe();
  if (!key) return result;
  key_ = std::move(key);
  return CryptoResult();
}

CryptoResult CProviderKey::DeriveFromText(const std::string&) {
  Release();
  return CryptoResult::Failure(CryptoFailure::CannotDeriveRsaKey);
}

CryptoResult CProviderKey::EncryptBlock(const uint8_t* data, size_t length,
                                        std::vector<uint8_t>& out) {
  // Checked before the key is touched, so an oversized block keeps the key for another try.
  if (length > kMaxBlockSize) return CryptoResult::Failure(CryptoFailure::BlockTooLong);
  std::vector<uint8_t> cipher;
  CryptoResult result;
  const bool ok = RsaEncryptBlock(key_.get(), data, length, cipher, result);
  // Released whether or not encryption worked; ok and result still hold the outcome.
  Release();
  if (!ok) return result;
  // A key longer than 2048 bits would not fit the 256-byte block buffer.
  if (cipher.size() > kMaxBlockSize) return CryptoResult::Failure(CryptoFailure::BadDataLength);
  out.swap(cipher);
  return CryptoResult();
}

CryptoResult CProviderKey::DecryptBlock(const uint8_t* data, size_t length, SecureBuffer& out) {
  if (length > kMaxBlockSize) return CryptoResult::Failure(CryptoFailure::BlockTooLong);
  SecureBuffer plain;
  CryptoResult result;
  const bool ok = RsaDecryptBlock(key_.get(), data, length, plain, result);
  Release();
  if (!ok) return result;
  out = std::move(plain);
  return CryptoResult();
}

CryptoResult CProviderKey::ExportPublicKeyFile(const std::filesystem::path& path) {
  std::vector<uint8_t> blob;
  CryptoResult result;
  if (!ExportPublicKeyBlob(key_.get(), blob, result)) return result;
  const std::vector<uint8_t> image = PublicKeyFileImage(blob);
  std::string error;
  if (!WriteKeyFile(path, image.data(), image.size(), false, error)) {
    return CryptoResult::Failure(CryptoFailure::KeyFileWriteFailed, error, path);
  }
  return CryptoResult();
}

}  // namespace sorvane
