// Stream cipher throughput.
//
//   CryptStream/<engine>          file to file through the 1,024,000-byte work buffer, 256 MiB,
//   with
//                                 the keystream generated ahead on a second core
//   CryptStream/<engine>OneThread the same on one thread
//   PlainLoopStream               the same file path with a straightforward reference loop
//   CryptBuffer/<engine>          in memory, 16 MiB per call
//   PlainLoopBuffer               the reference loop in memory
//   CopyStream                    the file path alone (read and write, no cipher), for the I/O
//   share
//
// The reference loop is the obvious C++ form of the step (fully unrolled, state in local
// variables) and is the yardstick for the optimised engines.
//
// The file benchmarks report wall-clock throughput (the keystream thread works while the caller
// reads and writes; thread CPU time would hide it), plus cpu_ns_per_byte: the CPU time of the
// whole process, all threads, per byte. Run them on an idle machine. The in-memory benchmarks
// report CPU time of the benchmark thread. cycles_per_byte converts the time (wall time for
// files) with the core clock, which is measured at start-up from a chain of dependent
// multiplications (three cycles each) timed by the time stamp counter.
//
// Files go to $SORVANE_BENCH_DIR, else /dev/shm when writable, else /tmp. On a busy machine run
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// --benchmark_report_aggregates_only=true and compare medians.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/crypto/StreamCipher.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#define SORVANE_BENCH_TSC 1
#else
#define SORVANE_BENCH_TSC 0
#endif

namespace {

using sorvane::CStreamCipher;

constexpr size_t kFileBytes = size_t{256} << 20;
constexpr size_t kMemoryBytes = size_t{16} << 20;
const uint32_t kKey[8] = {0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978,
                          0x13579BDF, 0x2468ACE0, 0x0BADF00D, 0x0000BEEF};

uint64_t ClockNanos(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// CPU time of this thread in nanoseconds.
uint64_t ThreadNanos() { return ClockNanos(CLOCK_THREAD_CPUTIME_ID); }

// Wall time and CPU time of all threads of one timed file run.
struct FileRunTimer {
  uint64_t wallStart = ClockNanos(CLOCK_MONOTONIC);
  uint64_t cpuStart = ClockNanos(CLOCK_PROCESS_CPUTIME_ID);
  void Stop(benchmark::State& state, uint64_t& wallTotal, uint64_t& cpuTotal) const {
    const uint64_t wall = ClockNanos(CLOCK_MONOTONIC) - wallStart;
    cpuTotal += ClockNanos(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    wallTotal += wall;
    state.SetIterationTime(static_cast<double>(wall) / 1e9);
  }
};

// Time stamp counter ticks per nanosecond.
double TicksPerNano() {
#if SORVANE_BENCH_TSC
  static const double ratio = [] {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t startTicks = __rdtsc();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
    }
    const double nanos = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count());
    return static_cast<double>(__rdtsc() - startTicks) / nanos;
  }();
  return ratio;
#else
  return 0.0;
#endif
}

// Core cycles per TSC tick, from a chain of dependent 64-bit multiplications (three cycles each
// on every x86-64 core of the last fifteen years, Intel and AMD alike), best of several tries.
// A chain of additions of a constant would not do: newer cores fold such additions at register
// renaming, and the chain then runs several times faster than one per cycle (seen on a Xeon of
// the Sapphire Rapids generation: 7.4 "cycles" per tick instead of 1.4).
double CoreCyclesPerTick() {
#if SORVANE_BENCH_TSC
  static const double ratio = [] {
    uint64_t best = ~uint64_t{0};
    uint64_t x = 1;
    const uint64_t factor = 3;
    constexpr long kLoops = 100000;  // 8 dependent multiplications each
    for (int attempt = 0; attempt < 50; ++attempt) {
      const uint64_t start = __rdtsc();
      for (long i = 0; i < kLoops; ++i) {
        __asm__ volatile(
            "imul %1,%0\n\timul %1,%0\n\timul %1,%0\n\timul %1,%0\n\t"
            "imul %1,%0\n\timul %1,%0\n\timul %1,%0\n\timul %1,%0"
            : "+r"(x)
            : "r"(factor));
      }
      const uint64_t ticks = __rdtsc() - start;
      if (ticks < best) best = ticks;
    }
    return static_cast<double>(kLoops) * 8.0 * 3.0 / static_cast<double>(best);
  }();
  return ratio;
#else
  return 0.0;
#endif
}

// Core clock in GHz: ticks per nanosecond times core cycles per tick.
double CoreGhz() { return TicksPerNano() * CoreCyclesPerTick(); }

void SetCycleCounters(benchmark::State& state, uint64_t nanos, uint64_t bytes) {
  if (!SORVANE_BENCH_TSC || bytes == 0) return;
  state.counters["cycles_per_byte"] =
      static_cast<double>(nanos) * CoreGhz() / static_cast<double>(bytes);
}

void SetFileCounters(benchmark::State& state, uint64_t wallNanos, uint64_t cpuNanos,
                     uint64_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  SetCycleCounters(state, wallNanos, bytes);
  if (bytes != 0)
    state.counters["cpu_ns_per_byte"] = static_cast<double>(cpuNanos) / static_cast<double>(bytes);
}

// ---- the reference loop -------------------------------------------------------------------

inline uint32_t PlainOdd(uint32_t y) { return (y & ~2u) | 1u; }

#define PLAIN_ROUND()                                                                    \
  do {                                                                                   \
    const uint32_t t0 = p0 * (2 * p0 + PlainOdd(p5)), t1 = p1 * (2 * p1 + PlainOdd(p4)); \
    const uint32_t t2 = p2 * (2 * p2 + PlainOdd(p6)), t3 = p3 * (2 * p3 + PlainOdd(p7)); \
    const uint32_t t4 = p4 * (2 * p4 + PlainOdd(p2)), t5 = p5 * (2 * p5 + PlainOdd(p3)); \
    const uint32_t t6 = p6 * (2 * p6 + PlainOdd(p0)), t7 = p7 * (2 * p7 + PlainOdd(p1)); \
    p0 = (t0 << 5) | (t1 >> 27);                                                         \
    p1 = (t1 << 5) | (t2 >> 27);                                                         \
    p2 = (t2 << 5) | (t3 >> 27);                                                         \
    p3 = (t3 << 5) | (t4 >> 27);                                                         \
    p4 = (t4 << 5) | (t5 >> 27);                                                         \
    p5 = (t5 << 5) | (t6 >> 27);                                                         \
    p6 = (t6 << 5) | (t7 >> 27);                                                         \
    p7 = (t7 << 5) | (t0 >> 27);                                                         \
  } while (false)

// XORs each block with words 4..7 and steps after it (also after a partial last block).
__attribute__((noinline)) void PlainLoop(uint32_t* s, uint8_t* data, size_t count) {
  uint32_t p0 = s[0], p1 = s[1], p2 = s[2], p3 = s[3], p4 = s[4], p5 = s[5], p6 = s[6], p7 = s[7];
  for (size_t offset = 0; offset < count; offset += 16) {
    uint8_t* block = data + offset;
    if (count - offset >= 16) {
      uint32_t words[4];
      std::memcpy(words, block, 16);  // little-endian host (x86-64)
      words[0] ^= p4;
      words[1] ^= p5;
      words[2] ^= p6;
      words[3] ^= p7;
      std::memcpy(block, words, 16);
    } else {
      const uint32_t key[4] = {p4, p5, p6, p7};
      for (size_t i = 0; i < count - offset; ++i)
        block[i] ^= static_cast<uint8_t>(key[i / 4] >> (8 * (i % 4)));
    }
    PLAIN_ROUND();
    PLAIN_ROUND();
    PLAIN_ROUND();
    PLAIN_ROUND();
    PLAIN_ROUND();
    PLAIN_ROUND();
    PLAIN_ROUND();
    PLAIN_ROUND();
  }
  s[0] = p0;
  s[1] = p1;
  s[2] = p2;
  s[3] = p3;
  s[4] = p4;
  s[5] = p5;
  s[6] = p6;
  s[7] = p7;
}

// The key set-up, so that the reference loop starts from the same state as the cipher.
void PlainInitialState(uint32_t* s) {
  CStreamCipher cipher;
  cipher.SetWordCount(8);
  cipher.SetKey(kKey);
  cipher.GetInitialState(s);
}

// ---- files ---------------------------------------------------------------------------------

std::string BenchDir() {
  if (const char* dir = std::getenv("SORVANE_BENCH_DIR")) return dir;
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return "/tmp";
}

struct BenchFiles {
  std::string input;
  std::string output;
  BenchFiles() {
    const std::string dir = BenchDir();
    const std::string tag = std::to_string(getpid());
    input = dir + "/sorvane-bench-cipher-in-" + tag;
    output = dir + "/sorvane-bench-cipher-out-" + tag;
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return;
    std::mt19937_64 random(42);
    std::vector<uint64_t> chunk(1 << 17);  // 1 MiB
    for (size_t written = 0; written < kFileBytes; written += chunk.size() * 8) {
      for (auto& word : chunk) word = random();
      std::fwrite(chunk.data(), 8, chunk.size(), f);
    }
    std::fclose(f);
  }
  ~BenchFiles() {
    std::remove(input.c_str());
    std::remove(output.c_str());
  }
};

const BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

// Streams the input file to the output file with the given body; returns bytes written.
template <typename Body>
uint64_t StreamFile(benchmark::State& state, Body body) {
  std::FILE* in = std::fopen(Files().input.c_str(), "rb");
  std::FILE* out = std::fopen(Files().output.c_str(), "wb");
  if (!in || !out) {
    state.SkipWithError("cannot open the benchmark files");
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    return 0;
  }
  const uint64_t written = body(in, out);
  std::fclose(in);
  std::fclose(out);
  return written;
}

// ---- benchmarks ----------------------------------------------------------------------------

void BM_CryptStream(benchmark::State& state, CStreamCipher::Engine engine, bool ahead) {
  if (!CStreamCipher::SelectEngine(engine)) {
    state.SkipWithError("engine not available on this CPU");
    return;
  }
  CStreamCipher::AllowKeystreamAhead(ahead);
  Files();  // created once, outside the timed loop
  CStreamCipher cipher;
  uint64_t wall = 0, cpu = 0, bytes = 0;
  for (auto _ : state) {
    cipher.SetWordCount(8);
    cipher.SetKey(kKey);
    const FileRunTimer timer;
    bytes += StreamFile(state,
                        [&](std::FILE* in, std::FILE* out) { return cipher.CryptStream(in, out); });
    timer.Stop(state, wall, cpu);
    cipher.Clear(false);
  }
  CStreamCipher::AllowKeystreamAhead(true);
  SetFileCounters(state, wall, cpu, bytes);
}

// Reads the input file through one work-buffer-sized buffer, applies transform to each chunk and
// writes it; returns the bytes written.
template <typename Transform>
uint64_t CopyThrough(std::FILE* in, std::FILE* out, std::vector<uint8_t>& buffer,
                     Transform transform) {
  uint64_t total = 0;
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got == 0) break;
    transform(buffer.data(), got);
    total += std::fwrite(buffer.data(), 1, got, out);
  }
  return total;
}

void BM_PlainLoopStream(benchmark::State& state) {
  Files();
  std::vector<uint8_t> buffer(CStreamCipher::kWorkBufferSize);
  uint64_t wall = 0, cpu = 0, bytes = 0;
  for (auto _ : state) {
    uint32_t s[8];
    PlainInitialState(s);
    const FileRunTimer timer;
    bytes += StreamFile(state, [&](std::FILE* in, std::FILE* out) {
      return CopyThrough(in, out, buffer,
                         [&](uint8_t* data, size_t count) { PlainLoop(s, data, count); });
    });
    timer.Stop(state, wall, cpu);
  }
  SetFileCounters(state, wall, cpu, bytes);
}

void BM_CopyStream(benchmark::State& state) {
  Files();
  std::vector<uint8_t> buffer(CStreamCipher::kWorkBufferSize);
  uint64_t wall = 0, cpu = 0, bytes = 0;
  for (auto _ : state) {
    const FileRunTimer timer;
    bytes += StreamFile(state, [&](std::FILE* in, std::FILE* out) {
      return CopyThrough(in, out, buffer, [](uint8_t*, size_t) {});
    });
    timer.Stop(state, wall, cpu);
  }
  SetFileCounters(state, wall, cpu, bytes);
}

void BM_CryptBuffer(benchmark::State& state, CStreamCipher::Engine engine) {
  if (!CStreamCipher::SelectEngine(engine)) {
    state.SkipWithError("engine not available on this CPU");
    return;
  }
  std::vector<uint8_t> data(kMemoryBytes, 0x5A);
  CStreamCipher cipher;
  cipher.SetWordCount(8);
  cipher.SetKey(kKey);
  uint64_t nanos = 0, bytes = 0;
  for (auto _ : state) {
    const uint64_t start = ThreadNanos();
    cipher.CryptBuffer(data.data(), static_cast<int32_t>(data.size()), data.data());
    nanos += ThreadNanos() - start;
    bytes += data.size();
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  SetCycleCounters(state, nanos, bytes);
}

void BM_PlainLoopBuffer(benchmark::State& state) {
  std::vector<uint8_t> data(kMemoryBytes, 0x5A);
  uint32_t s[8];
  PlainInitialState(s);
  uint64_t nanos = 0, bytes = 0;
  for (auto _ : state) {
    const uint64_t start = ThreadNanos();
    PlainLoop(s, data.data(), data.size());
    nanos += ThreadNanos() - start;
    bytes += data.size();
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  SetCycleCounters(state, nanos, bytes);
}

// The engines must agree with the reference loop, or the figures mean nothing.
bool EnginesAgreeWithReference() {
  std::vector<uint8_t> original(100000);
  std::mt19937 random(7);
  for (auto& byte : original) byte = static_cast<uint8_t>(random());
  std::vector<uint8_t> expected = original;
  uint32_t s[8];
  PlainInitialState(s);
  PlainLoop(s, expected.data(),
            expected.size() - 16);  // CryptBuffer does not step after its last block
  for (int i = 0; i < 16; ++i) {
    expected[expected.size() - 16 + static_cast<size_t>(i)] =
        original[original.size() - 16 + static_cast<size_t>(i)] ^
        static_cast<uint8_t>(s[4 + i / 4] >> (8 * (i % 4)));
  }
  for (auto engine : {CStreamCipher::Engine::Portable, CStreamCipher::Engine::DoubleShift,
                      CStreamCipher::Engine::Avx512}) {
    if (!CStreamCipher::SelectEngine(engine)) continue;
    CStreamCipher cipher;
    cipher.SetWordCount(8);
    cipher.SetKey(kKey);
    std::vector<uint8_t> data = original;
    cipher.CryptBuffer(data.data(), static_cast<int32_t>(data.size()), data.data());
    if (data != expected) return false;
  }
  return true;
}

}  // namespace

BENCHMARK_CAPTURE(BM_CryptStream, Portable, CStreamCipher::Engine::Portable, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_CryptStream, DoubleShift, CStreamCipher::Engine::DoubleShift, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_CryptStream, Avx512, CStreamCipher::Engine::Avx512, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_CryptStream, Avx512OneThread, CStreamCipher::Engine::Avx512, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseManualTime();
BENCHMARK(BM_PlainLoopStream)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_CopyStream)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK_CAPTURE(BM_CryptBuffer, Portable, CStreamCipher::Engine::Portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CryptBuffer, DoubleShift, CStreamCipher::Engine::DoubleShift)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CryptBuffer, Avx512, CStreamCipher::Engine::Avx512)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopBuffer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!EnginesAgreeWithReference()) {
    std::fprintf(stderr, "cipher engines disagree with the reference loop\n");
    return 1;
  }
  std::printf("files in %s; core clock %.2f GHz (time stamp counter %.2f GHz)\n",
              BenchDir().c_str(), CoreGhz(), TicksPerNano());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
