// CBigNum speed: the 1024-bit power mod of the arithmetic unwrap next to OpenSSL's
// BN_mod_exp on the same operands, multiply and divide of key-sized values, and the two-share
// split of a 648-byte private-key file.

#include "core/crypto/BigNum.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <random>
#include <vector>

#include "core/crypto/ArithmeticUnwrap.h"
#include "core/crypto/KeySplitter.h"

namespace {

using sorvane::CBigNum;

// Fills bits / 8 bytes from the generator and sets the top bit of the last byte. With the
// low-byte-first order that ToBn also passes to BN_lebin2bn, the value then has exactly bits bits.
// With odd, the lowest bit is set as well. A bit count that is not a multiple of 8 is cut down to
// whole bytes.
CBigNum RandomNumber(std::mt19937_64& rng, int bits, bool odd = false) {
  std::vector<uint8_t> bytes(static_cast<size_t>(bits / 8));
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  bytes.back() |= 0x80;
  if (odd) bytes.front() |= 1;
  return CBigNum::FromBytes(bytes.data(), bytes.size());
}

// Converts through a low-byte-first image of ByteSize bytes; the caller owns the new BIGNUM and
// frees it with BN_free.
BIGNUM* ToBn(const CBigNum& x) {
  std::vector<uint8_t> bytes(x.ByteSize());
  x.ToBytes(bytes.data(), bytes.size());
  return BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
}

struct PowerModOperands {
  // Seed 42 in every construction gives both power-mod benchmarks and the unwrap identical
  // operands; base is reduced so it lies below the modulus.
  PowerModOperands() {
    std::mt19937_64 rng(42);
    modulus = RandomNumber(rng, 1024, true);
    exponent = RandomNumber(rng, 1024);
    base = CBigNum::Mod(RandomNumber(rng, 1024), modulus);
  }
  CBigNum base, exponent, modulus;
};

void BM_PowerMod1024(benchmark::State& state) {
  const PowerModOperands ops;
  for (auto _ : state) {
    CBigNum r = CBigNum::PowerMod(ops.base, ops.exponent, ops.modulus);
    benchmark::DoNotOptimize(r.Limbs());
  }
}
BENCHMARK(BM_PowerMod1024)->Unit(benchmark::kMicrosecond);

void BM_OpenSslModExp1024(benchmark::State& state) {
  const PowerModOperands ops;
  BIGNUM* b = ToBn(ops.base);
  BIGNUM* e = ToBn(ops.exponent);
  BIGNUM* m = ToBn(ops.modulus);
  BIGNUM* r = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  for (auto _ : state) {
    // Result, context and operands are reused, so only the exponentiation is timed.
    BN_mod_exp(r, b, e, m, ctx);
    benchmark::DoNotOptimize(r);
  }
  BN_CTX_free(ctx);
  for (BIGNUM* x : {b, e, m, r}) BN_free(x);
}
BENCHMARK(BM_OpenSslModExp1024)->Unit(benchmark::kMicrosecond);

void BM_ArithmeticUnwrap(benchmark::State& state) {
  const PowerModOperands ops;
  uint8_t slot[sorvane::kWrappedSessionKeySize];
  for (size_t i = 0; i < sizeof slot; ++i) slot[i] = static_cast<uint8_t>(i * 13 + 1);
  slot[0] &= 0x7F;
  auto hex256 = [](const CBigNum& x) {
    std::string text = x.ToHex();
    // ToHex drops leading zeros; the left pad yields the fixed 256-digit (1024-bit) text handed to
    // the unwrap.
    return std::string(256 - text.size(), '0') + text;
  };
  const std::string modulusHex = hex256(ops.modulus);
  const std::string exponentHex = hex256(ops.exponent);
  uint32_t key[sorvane::kSessionKeyWords];
  for (auto _ : state) {
    // Modulus and exponent go in as text on every call, so any conversion the unwrap does is part
    // of the time.
    sorvane::ArithmeticUnwrap(slot, modulusHex, exponentHex, key);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_ArithmeticUnwrap)->Unit(benchmark::kMicrosecond);

void BM_Multiply(benchmark::State& state) {
  std::mt19937_64 rng(1);
  // The bit length comes from Arg: 1024, then 2048.
  const int bits = static_cast<int>(state.range(0));
  const CBigNum a = RandomNumber(rng, bits);
  const CBigNum b = RandomNumber(rng, bits);
  for (auto _ : state) {
    CBigNum p = a * b;
    benchmark::DoNotOptimize(p.Limbs());
  }
}
BENCHMARK(BM_Multiply)->Arg(1024)->Arg(2048);

// A dividend of twice the divisor's length.
void BM_Divide(benchmark::State& state) {
  std::mt19937_64 rng(2);
  const int bits = static_cast<int>(state.range(0));
  // For Arg(1024) a 2048-bit dividend is divided by a 1024-bit divisor.
  const CBigNum a = RandomNumber(rng, 2 * bits);
  const CBigNum b = RandomNumber(rng, bits);
  CBigNum q, r;
  for (auto _ : state) {
    CBigNum::Divide(a, b, q, r);
    benchmark::DoNotOptimize(q.Limbs());
  }
}
BENCHMARK(BM_Divide)->Arg(1024)->Arg(2048);

void BM_OpenSslDivide(benchmark::State& state) {
  // Seed 2 as in BM_Divide, so OpenSSL divides exactly the same operands.
  std::mt19937_64 rng(2);
  const int bits = static_cast<int>(state.range(0));
  BIGNUM* a = ToBn(RandomNumber(rng, 2 * bits));
  BIGNUM* b = ToBn(RandomNumber(rng, bits));
  BIGNUM* q = BN_new();
  BIGNUM* r = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  for (auto _ : state) {
    BN_div(q, r, a, b, ctx);
    benchmark::DoNotOptimize(q);
  }
  BN_CTX_free(ctx);
  for (BIGNUM* x : {a, b, q, r}) BN_free(x);
}
BENCHMARK(BM_OpenSslDivide)->Arg(1024)->Arg(2048);

// Both shares of a 648-byte private-key file, multiplier draw included.
void BM_SplitKeyFile648(benchmark::State& state) {
  std::mt19937_64 rng(3);
  std::vector<uint8_t> file(648);
  for (uint8_t& b : file) b = static_cast<uint8_t>(rng());
  // Setting the top bit makes the secret exactly 648 * 8 = 5184 bits long for every run.
  file.back() |= 0x80;
  const CBigNum secret = CBigNum::FromBytes(file.data(), file.size());
  // Two fixed evaluation points; only the cost of the split is measured.
  const sorvane::CKeySplitter splitter(CBigNum::FromHex("0x9999999999999999"),
                                       CBigNum::FromHex("0x3a7bd3e2360a3d"));
  CBigNum share1, share2;
  for (auto _ : state) {
    // share1 and share2 are reused across iterations and overwritten by each Split.
    splitter.Split(secret, share1, share2);
    benchmark::DoNotOptimize(share1.Limbs());
  }
}
BENCHMARK(BM_SplitKeyFile648)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
