// Key backup speed: making the two halves of a 648-byte private-key file (reading M, drawing
// R from the system generator, two multiply-adds, the half-key file images), the same with
// the files written (staged, flushed to the disk, renamed), and recovering the key file from
// both halves.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "backup/EvaluationPoints.h"
#include "backup/HalfKeyFile.h"
#include "backup/KeyHalves.h"
#include "core/crypto/KeySplitter.h"

namespace {

using namespace sorvane;

// A fixed seed gives the same 648 bytes on every run. The first four bytes, read low byte first,
// give 0x0254 = 596, and 4 + 596 + 16 + 32 = 648 fits the private-key layout that
// KeyFileImageFromSecret relies on when fileLength is 0.
std::vector<uint8_t> KeyFileBytes() {
  std::mt19937_64 rng(7);
  std::vector<uint8_t> bytes(648);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  bytes[0] = 0x54;  // blob length 596, as a private-key file starts
  bytes[1] = 0x02;
  bytes[2] = 0;
  bytes[3] = 0;
  return bytes;
}

CKeySplitter MakeSplitter() {
  CBigNum userPoint;
  // A refused user point leaves no splitter to measure, so the program stops.
  if (!UserEvaluationPoint("0123456789ABCDEF0123456789ABCDEF", userPoint)) std::abort();
  return CKeySplitter(MakerEvaluationPoint(), userPoint);
}

void BM_MakeHalves648(benchmark::State& state) {
  const std::vector<uint8_t> key = KeyFileBytes();
  const CKeySplitter splitter = MakeSplitter();
  for (auto _ : state) {
    // Each iteration draws a fresh R, so the random source is part of the measured time.
    const KeyHalves halves = SplitKeyFile(key.data(), key.size(), splitter);
    SecureBuffer maker = EncodeHalfKey(halves.maker);
    SecureBuffer user = EncodeHalfKey(halves.user);
    benchmark::DoNotOptimize(maker.data());
    benchmark::DoNotOptimize(user.data());
  }
}
BENCHMARK(BM_MakeHalves648)->Unit(benchmark::kMicrosecond);

void BM_MakeHalfKeyFiles648(benchmark::State& state) {
  // mkdtemp fills in the Xs and creates the folder, so concurrent runs get separate folders.
  std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path dir(pattern);
  {
    const std::vector<uint8_t> key = KeyFileBytes();
    std::ofstream out(dir / "own.vpri", std::ios::binary);
    out.write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
  }
  const CKeySplitter splitter = MakeSplitter();
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir, "0123456789ABCDEF0123456789ABCDEF");
  // The same paths are written in every iteration; each commit replaces the previous read-only
  // halves.
  for (auto _ : state) {
    if (MakeHalfKeyFiles(dir / "own.vpri", paths, splitter) != MakeHalvesStatus::Ok) {
      state.SkipWithError("making the half-key files failed");
      break;
    }
  }
  std::error_code ec;
  // Cleanup errors go into ec and do not affect the benchmark.
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_MakeHalfKeyFiles648)->Unit(benchmark::kMicrosecond);

void BM_RecoverKeyFile648(benchmark::State& state) {
  const std::vector<uint8_t> key = KeyFileBytes();
  const CKeySplitter splitter = MakeSplitter();
  // The split happens once outside the loop, so only solving for M and building the image are
  // timed.
  const KeyHalves halves = SplitKeyFile(key.data(), key.size(), splitter);
  for (auto _ : state) {
    CBigNum secret;
    SecureBuffer image;
    if (!RecoverKeyFileSecret(halves.maker, halves.user, splitter, secret) ||
        !KeyFileImageFromSecret(secret, 0, image)) {
      state.SkipWithError("recovery failed");
      break;
    }
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_RecoverKeyFile648)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
