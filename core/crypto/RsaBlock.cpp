/*
 * Wraps OpenSSL's EVP encrypt and decrypt for a single RSA block with PKCS #1 v1.5 padding,
 * converting between OpenSSL's most-significant-first ciphertext and the least-significant-first
 * form callers store. Each call clears the OpenSSL error queue, checks for a key, builds a fresh
 * context through MakeContext and reports any failure through error.
 */
#include "core/crypto/RsaBlock.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <algorithm>

namespace sorvane {
namespace {

// Any failed setup step yields null, and the smart pointer frees the partly set-up context.
EvpPkeyCtxPtr MakeContext(EVP_PKEY* key, bool encrypt) {
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!ctx) return nullptr;
  if ((encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) != 1) {
    return nullptr;
  }
  if (EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) return nullptr;
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
  // Newer OpenSSL hands out a made-up message instead of failing on bad padding; the callers
  // rely on a wrong key or a damaged block being reported as a failure.
  if (!encrypt) {
    // Zero switches implicit rejection off; if the library refuses the parameter, no context is
    // returned, so decryption cannot run with it on.
    unsigned int off = 0;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &off),
        OSSL_PARAM_construct_end()};
    if (EVP_PKEY_CTX_set_params(ctx.get(), params) != 1) return nullptr;
  }
#endif
  return ctx;
}

}  // namespace

bool RsaEncryptBlock(EVP_PKEY* key, const uint8_t* data, size_t length,
                     std::vector<uint8_t>& cipherLsbFirst, CryptoResult& error) {
  ClearOpenSslErrors();
  if (key == nullptr) {
    error = CryptoResult::Failure(CryptoFailure::NoKey);
    return false;
  }
  EvpPkeyCtxPtr ctx = MakeContext(key, true);
  size_t outLength = 0;
  // With a null output buffer EVP_PKEY_encrypt only reports the output size, so this first call
  // sizes the vector.
  if (!ctx || EVP_PKEY_encrypt(ctx.get(), nullptr, &outLength, data, length) != 1) {
    error = OpenSslFailure(CryptoFailure::OperationFailed);
    return false;
  }
  std::vector<uint8_t> out(outLength);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &outLength, data, length) != 1) {
    error = OpenSslFailure(CryptoFailure::OperationFailed);
    return false;
  }
  out.resize(outLength);
  // After reversing, byte 0 is the least significant.
  std::reverse(out.begin(), out.end());
  cipherLsbFirst.swap(out);
  return true;
}

bool RsaDecryptBlock(EVP_PKEY* key, const uint8_t* cipherLsbFirst, size_t length,
                     SecureBuffer& plain, CryptoResult& error) {
  ClearOpenSslErrors();
  if (key == nullptr) {
    error = CryptoResult::Failure(CryptoFailure::NoKey);
    return false;
  }
  // The modulus size in bytes, 128 for a 1024-bit key; it bounds both the ciphertext and the
  // plaintext.
  const size_t keySize = static_cast<size_t>(EVP_PKEY_get_size(key));
  if (length == 0 || length > keySize) {
    error = CryptoResult::Failure(CryptoFailure::BadDataLength);
    return false;
  }
  // Back to OpenSSL's most-significant-first order.
  std::vector<uint8_t> block(cipherLsbFirst, cipherLsbFirst + length);
  std::reverse(block.begin(), block.end());
  EvpPkeyCtxPtr ctx = MakeContext(key, false);
  SecureBuffer out(keySize);
  size_t outLength = out.size();
  if (!ctx ||
      EVP_PKEY_decrypt(ctx.get(), out.data(), &outLength, block.data(), block.size()) != 1) {
    error = OpenSslFailure(CryptoFailure::OperationFailed);
    return false;
  }
  out.Resize(outLength);
  plain = std::move(out);
  return true;
}

}  // namespace sorvane
