/*
 * Makes an RSA key pair with OpenSSL, holds it in key_, and turns it into the two key-file images
 * through the KeyBlob helpers. GenerateKeyPair must have succeeded before the blob and export
 * methods have a key to work on. The private export also stamps the file using the member hasher.
 */
#include "core/crypto/KeyPairMaker.h"

#include <openssl/rsa.h>

#include <cstdio>

#include "core/crypto/KeyBlob.h"
#include "platform/Clock.h"

namespace sorvane {

CryptoResult CKeyPairMaker::GenerateKeyPair() {
  // Dropped first, so that a failed generation leaves no key held rather than the previous one.
  key_.reset();
  // Cleared so that OpenSslFailure reports an error of this attempt, not a stale one.
  ClearOpenSslErrors();
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  BignumPtr exponent(BN_new());
  EVP_PKEY* key = nullptr;
  if (!ctx || !exponent || BN_set_word(exponent.get(), keyblob::kPublicExponent) != 1 ||
      EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(keyblob::kKeyBits)) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) != 1 ||
      EVP_PKEY_generate(ctx.get(), &key) != 1) {
    return OpenSslFailure(CryptoFailure::OperationFailed);
  }
  key_.reset(key);
  return CryptoResult();
}

CryptoResult CKeyPairMaker::PublicBlob(std::vector<uint8_t>& blob) {
  CryptoResult result;
  ExportPublicKeyBlob(key_.get(), blob, result);
  return result;
}

CryptoResult CKeyPairMaker::PrivateBlob(SecureBuffer& blob) {
  CryptoResult result;
  ExportPrivateKeyBlob(key_.get(), blob, result);
  return result;
}

CryptoResult CKeyPairMaker::ExportPublicKey(const std::filesystem::path& path) {
  std::vector<uint8_t> blob;
  const CryptoResult exported = PublicBlob(blob);
  if (!exported) return exported;
  const std::vector<uint8_t> image = PublicKeyFileImage(blob);
  std::string error;
  // false selects the public-key permissions, readable by all.
  if (!WriteKeyFile(path, image.data(), image.size(), false, error)) {
    return CryptoResult::Failure(CryptoFailure::KeyFileWriteFailed, error, path);
  }
  return CryptoResult();
}

CryptoResult CKeyPairMaker::ExportPrivateKey(const std::filesystem::path& path) {
  SecureBuffer blob;
  const CryptoResult exported = PrivateBlob(blob);
  if (!exported) return exported;

  // Creation record: local time of writing, then bytes 16..47 of the SHA-512 digest of the
  // decimal text of the millisecond tick count.
  const IClock& clock = CurrentClock();
  const SYSTEMTIME written = clock.LocalNow();
  char tickText[16];
  // tickLength is the digit count without the terminator, so only the digits are hashed.
  const int tickLength = std::snprintf(tickText, sizeof tickText, "%u", clock.TickCount());
  uint8_t digest[CSHA::kDigestSize];
  // sha_ is a member kept across calls; Reset keeps earlier input out of this digest.
  sha_.Reset();
  sha_.AddData(reinterpret_cast<const uint8_t*>(tickText), tickLength);
  sha_.FinalDigest(digest);
  const SecureBuffer image =
      PrivateKeyFileImage(blob, written, digest + keyblob::kCreationStampDigestOffset);
  SecureWipe(digest, sizeof digest);

  std::string error;
  if (!WriteKeyFile(path, image.data(), image.size(), true, error)) {
    return CryptoResult::Failure(CryptoFailure::KeyFileWriteFailed, error, path);
  }
  return CryptoResult();
}

}  // namespace sorvane
