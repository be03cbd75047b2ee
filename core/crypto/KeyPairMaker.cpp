#include "core/crypto/KeyPairMaker.h"

#include <openssl/rsa.h>

#include <cstdio>

#include "core/crypto/KeyBlob.h"
#include "platform/Clock.h"

namespace sorvane {

CKeyPairMaker::CKeyPairMaker(IUserInterface& ui) : ui_(ui) {}

void CKeyPairMaker::Report(const std::string& systemText) { ui_.Error(systemText); }

int CKeyPairMaker::GenerateKeyPair() {
  key_.reset();
  ClearOpenSslErrors();
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  BignumPtr exponent(BN_new());
  EVP_PKEY* key = nullptr;
  if (!ctx || !exponent || BN_set_word(exponent.get(), keyblob::kPublicExponent) != 1 ||
      EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(keyblob::kKeyBits)) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) != 1 ||
      EVP_PKEY_generate(ctx.get(), &key) != 1) {
    Report(OpenSslErrorText(TextId::CryptoOperationFailed));
    return 0;
  }
  key_.reset(key);
  return 1;
}

int CKeyPairMaker::PublicBlob(std::vector<uint8_t>& blob) {
  std::string error;
  if (!ExportPublicKeyBlob(key_.get(), blob, error)) {
    Report(error);
    return 0;
  }
  return 1;
}

int CKeyPairMaker::PrivateBlob(SecureBuffer& blob) {
  std::string error;
  if (!ExportPrivateKeyBlob(key_.get(), blob, error)) {
    Report(error);
    return 0;
  }
  return 1;
}

int CKeyPairMaker::ExportPublicKey(const std::filesystem::path& path) {
  std::vector<uint8_t> blob;
  if (!PublicBlob(blob)) return 0;
  const std::vector<uint8_t> image = PublicKeyFileImage(blob);
  std::string error;
  if (!WriteKeyFile(path, image.data(), image.size(), false, error)) {
    Report(TrFormat(TextId::CryptoKeyFileWriteFailed, path.string().c_str(), error.c_str()));
    return 0;
  }
  return 1;
}

int CKeyPairMaker::ExportPrivateKey(const std::filesystem::path& path) {
  SecureBuffer blob;
  if (!PrivateBlob(blob)) return 0;

  // Creation record: local time of writing, then bytes 16..47 of the SHA-512 digest of the
  // decimal text of the millisecond tick count.
  const IClock& clock = CurrentClock();
  const SYSTEMTIME written = clock.LocalNow();
  char tickText[16];
  const int tickLength = std::snprintf(tickText, sizeof tickText, "%u", clock.TickCount());
  uint8_t digest[CSHA::kDigestSize];
  sha_.Reset();
  sha_.AddData(reinterpret_cast<const uint8_t*>(tickText), tickLength);
  sha_.FinalDigest(digest);
  const SecureBuffer image =
      PrivateKeyFileImage(blob, written, digest + keyblob::kCreationStampDigestOffset);
  SecureWipe(digest, sizeof digest);

  std::string error;
  if (!WriteKeyFile(path, image.data(), image.size(), true, error)) {
    Report(TrFormat(TextId::CryptoKeyFileWriteFailed, path.string().c_str(), error.c_str()));
    return 0;
  }
  return 1;
}

}  // namespace sorvane
