#pragma once
// Owning handles for the OpenSSL objects the provider layer uses, and the library's last error
// as a failed CryptoResult. Every OpenSSL object lives in one of these so that keys are freed
// (private parts cleared by OpenSSL itself) on every path.

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <memory>
#include <string>

#include "core/crypto/CryptoResult.h"

namespace sorvane {

struct EvpPkeyDeleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct EvpPkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
// BN_clear_free: a number may hold a private exponent or a prime.
struct BignumDeleter {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct BnCtxDeleter {
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
struct ParamBuildDeleter {
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
// OSSL_PARAM_free clears the block that holds numbers pushed from secure big numbers.
struct ParamDeleter {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, EvpPkeyCtxDeleter>;
using BignumPtr = std::unique_ptr<BIGNUM, BignumDeleter>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxDeleter>;
using ParamBuildPtr = std::unique_ptr<OSSL_PARAM_BLD, ParamBuildDeleter>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, ParamDeleter>;

// A failure of kind code carrying the most recent error of this thread's OpenSSL error queue
// as its system text (as ERR_error_string gives it; empty when the queue is empty). Empties
// the queue.
CryptoResult OpenSslFailure(CryptoFailure code);
// Empties this thread's OpenSSL error queue, so that a later failure is not blamed on an
// earlier one.
void ClearOpenSslErrors();

}  // namespace sorvane
