#include "core/crypto/OwnSlotKey.h"

#include "core/crypto/Fingerprint.h"
#include "core/crypto/KeyBlob.h"

namespace sorvane {
namespace {

CryptoResult BlobOfImage(const uint8_t* image, size_t size, const std::filesystem::path& path,
                         SecureBuffer& blob) {
  if (ParseKeyFileBlob(image, size, blob) == KeyFileRead::Ok) return CryptoResult();
  return CryptoResult::Failure(CryptoFailure::KeyFileDamaged, std::string(), path);
}

}  // namespace

CryptoResult COwnSlotKey::Prepare(const uint8_t* publicImage, size_t publicSize,
                                  const std::filesystem::path& publicPath,
                                  const uint8_t* privateImage, size_t privateSize,
                                  const std::filesystem::path& privatePath) {
  SecureBuffer publicBlob;
  SecureBuffer privateBlob;
  CryptoResult result = BlobOfImage(publicImage, publicSize, publicPath, publicBlob);
  if (result) result = BlobOfImage(privateImage, privateSize, privatePath, privateBlob);
  return FromBlobs(result, publicBlob, privateBlob);
}

CryptoResult COwnSlotKey::PrepareFromFiles(const std::filesystem::path& publicKeyFile,
                                           const std::filesystem::path& privateKeyFile) {
  SecureBuffer publicBlob;
  SecureBuffer privateBlob;
  CryptoResult result = ReadKeyFileBlobResult(publicKeyFile, publicBlob);
  if (result) result = ReadKeyFileBlobResult(privateKeyFile, privateBlob);
  return FromBlobs(result, publicBlob, privateBlob);
}

CryptoResult COwnSlotKey::FromBlobs(CryptoResult read, const SecureBuffer& publicBlob,
                                    const SecureBuffer& privateBlob) {
  key_.reset();
  fingerprint_ = 0;
  if (!read) return read;
  EvpPkeyPtr key = KeyFromBlob(privateBlob.data(), privateBlob.size(), read);
  if (!key) return read;
  fingerprint_ = Fingerprint(publicBlob.data(), publicBlob.size());
  key_ = std::move(key);
  return CryptoResult();
}

}  // namespace sorvane
