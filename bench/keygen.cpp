// Key-pair generation: CKeyPairMaker (OpenSSL's RSA-1024 generation plus the export of both
// blobs) against OpenSSL's own RSA-1024 generation. Prime search time varies a lot from key
// to key, so both run many iterations.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "core/crypto/KeyPairMaker.h"

namespace {

void BM_OpenSslRsa1024(benchmark::State& state) {
  for (auto _ : state) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024) != 1 ||
        EVP_PKEY_generate(ctx, &key) != 1) {
      state.SkipWithError("OpenSSL key generation failed");
    }
    benchmark::DoNotOptimize(key);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(ctx);
  }
}
BENCHMARK(BM_OpenSslRsa1024)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_KeyPairMakerWithBlobs(benchmark::State& state) {
  sorvane::CKeyPairMaker maker;
  std::vector<uint8_t> publicBlob;
  sorvane::SecureBuffer privateBlob;
  for (auto _ : state) {
    if (!maker.GenerateKeyPair() || !maker.PublicBlob(publicBlob) ||
        !maker.PrivateBlob(privateBlob)) {
      state.SkipWithError("key pair generation failed");
    }
    benchmark::DoNotOptimize(privateBlob.data());
  }
}
BENCHMARK(BM_KeyPairMakerWithBlobs)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
