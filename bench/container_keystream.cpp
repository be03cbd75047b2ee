// The keystream part of a container's body on its own: the stream cipher run over as many bytes
// as a given file holds, in memory, in the 1,024,000-byte pieces the file operation uses. This
// is the floor under the time of encrypting that file (cipher plus copying the bytes), against
// which bench/container_bench.sh sets the wall time of sorvane-cli encrypt and decrypt.
//
//   SORVANE_BENCH_BYTES   number of bytes (default 1 GiB)
//
// Wall time is reported (UseRealTime), one iteration, because the script compares it with
// wall times of whole programs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/crypto/StreamCipher.h"

namespace {

using sorvane::CStreamCipher;

uint64_t BytesToCipher() {
  const char* text = std::getenv("SORVANE_BENCH_BYTES");
  if (text == nullptr || *text == '\0') return uint64_t{1} << 30;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return (end != nullptr && *end == '\0' && value > 0) ? value : uint64_t{1} << 30;
}

void BM_KeystreamOverFileSize(benchmark::State& state) {
  const uint64_t total = BytesToCipher();
  constexpr size_t kPiece = CStreamCipher::kWorkBufferSize;
  std::vector<uint8_t> buffer(kPiece, 0x5A);
  const uint32_t key[8] = {0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978,
                           0x13579BDF, 0x2468ACE0, 0x0BADF00D, 0x0000BEEF};
  for (auto _ : state) {
    CStreamCipher cipher;
    cipher.SetWordCount(8);
    cipher.SetKey(key);
    uint64_t left = total;
    while (left > 0) {
      const size_t n = left < kPiece ? static_cast<size_t>(left) : kPiece;
      cipher.CryptBuffer(buffer.data(), static_cast<int32_t>(n), buffer.data());
      left -= n;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
  state.counters["bytes"] = static_cast<double>(total);
}

BENCHMARK(BM_KeystreamOverFileSize)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
