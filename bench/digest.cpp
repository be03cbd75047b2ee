// Digest throughput: SHA-512 of CSHA (each engine) against OpenSSL's EVP SHA-512, and the CRC-64
// key fingerprint. Sizes: 1 MiB (bulk), 386 bytes (the identity buffer) and 148 bytes (a public
// key blob). Throughput is per CPU second of the benchmark thread. On a busy machine run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// --benchmark_report_aggregates_only=true and compare medians.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/SHA.h"

namespace {

using sorvane::CSHA;

std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937 random(1);
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

void BM_Sha512(benchmark::State& state, CSHA::Engine engine) {
  if (!CSHA::SelectEngine(engine)) {
    state.SkipWithError("engine not available on this CPU");
    return;
  }
  const std::vector<uint8_t> data = RandomBytes(static_cast<size_t>(state.range(0)));
  uint8_t digest[CSHA::kDigestSize];
  CSHA sha;
  for (auto _ : state) {
    sha.AddData(data.data(), static_cast<int32_t>(data.size()));
    sha.FinalDigest(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Sha512OpenSsl(benchmark::State& state) {
  const std::vector<uint8_t> data = RandomBytes(static_cast<size_t>(state.range(0)));
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const EVP_MD* sha512 = EVP_sha512();
  for (auto _ : state) {
    EVP_DigestInit_ex(context, sha512, nullptr);
    EVP_DigestUpdate(context, data.data(), data.size());
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc64(benchmark::State& state) {
  const std::vector<uint8_t> data = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sorvane::Fingerprint(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Sha512, Portable, CSHA::Engine::Portable)->Arg(1 << 20)->Arg(386);
BENCHMARK_CAPTURE(BM_Sha512, Vector, CSHA::Engine::Vector)->Arg(1 << 20)->Arg(386);
BENCHMARK(BM_Sha512OpenSsl)->Arg(1 << 20)->Arg(386);
BENCHMARK(BM_Crc64)->Arg(1 << 20)->Arg(148);

BENCHMARK_MAIN();
