/*
 * Computes SHA-512 digests incrementally: AddData gathers bytes into a 128-byte buffer and feeds
 * each full block to Compress, which runs the portable or the AVX2/BMI2 vector engine on the eight
 * chaining words in h_, and FinalDigest pads, appends the 128-bit bit count and writes the digest.
 * The engine is detected once per process and kept in a global atomic that SelectEngine may
 * overwrite. Message-word buffers and the object state are wiped after use.
 */
#include "core/crypto/SHA.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "core/common/SecureBuffer.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set only for GCC or Clang on x86-64, where the target attribute and CPU builtins used below
// exist; elsewhere the vector engine is not compiled at all.
#define SORVANE_SHA_HAS_VECTOR 1
#include <immintrin.h>
#else
#define SORVANE_SHA_HAS_VECTOR 0
#endif

namespace sorvane {
namespace {

constexpr uint64_t kInitial[8] = {
    0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
    0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};

// One constant per round, added to that round's message word; the vector engine also reads them
// two at a time with unaligned loads.
constexpr uint64_t kRound[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull};

// Callers pass only constant counts between 1 and 63, for which both shifts are defined.
inline uint64_t Rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
// Reads eight bytes as a big-endian word: bytes 01 02 .. 08 give 0x0102030405060708.
inline uint64_t LoadBE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}
inline void StoreBE64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

#define SORVANE_SHA_SIGMA0(a) (Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39))
#define SORVANE_SHA_SIGMA1(e) (Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41))

// The round function in its textbook grouping (fewest operations).
#define SORVANE_SHA_ROUND_PLAIN(a, b, c, d, e, f, g, h, wk)                               \
  do {                                                                                    \
    const uint64_t t1 = (h) + SORVANE_SHA_SIGMA1(e) + ((((f) ^ (g)) & (e)) ^ (g)) + (wk); \
    (d) += t1;                                                                            \
    (h) = t1 + SORVANE_SHA_SIGMA0(a) + (((a) & ((b) | (c))) | ((b) & (c)));               \
  } while (false)

// The round function grouped for a short dependency chain, for the vector engine whose
// non-destructive rotations leave room for the extra additions: h + W[t] + K[t] does not depend
// on this round's e, and the new e is formed as (d + that + Ch) + Sigma1 rather than through T1,
// so e feeds forward in four steps. Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)) reuses the previous
// round's a ^ b as this round's b ^ c, and Ch = (e & f) ^ (~e & g) compiles to and/andn.
#define SORVANE_SHA_ROUND_SHORT(a, b, c, d, e, f, g, h, wk) \
  do {                                                      \
    const uint64_t hk = (h) + (wk);                         \
    const uint64_t ch = ((e) & (f)) ^ (~(e) & (g));         \
    const uint64_t s1 = SORVANE_SHA_SIGMA1(e);              \
    const uint64_t t1 = (hk + ch) + s1;                     \
    (d) = ((d) + hk + ch) + s1;                             \
    const uint64_t maj = (b) ^ (((a) ^ (b)) & ((b) ^ (c))); \
    (h) = (t1 + maj) + SORVANE_SHA_SIGMA0(a);               \
  } while (false)

// Eight rounds starting at round i, with the working variables renamed instead of moved.
#define SORVANE_SHA_EIGHT(i, WK)                              \
  SORVANE_SHA_ROUND_PLAIN(a, b, c, d, e, f, g, h, WK(i));     \
  SORVANE_SHA_ROUND_PLAIN(h, a, b, c, d, e, f, g, WK(i + 1)); \
  SORVANE_SHA_ROUND_PLAIN(g, h, a, b, c, d, e, f, WK(i + 2)); \
  SORVANE_SHA_ROUND_PLAIN(f, g, h, a, b, c, d, e, WK(i + 3)); \
  SORVANE_SHA_ROUND_PLAIN(e, f, g, h, a, b, c, d, WK(i + 4)); \
  SORVANE_SHA_ROUND_PLAIN(d, e, f, g, h, a, b, c, WK(i + 5)); \
  SORVANE_SHA_ROUND_PLAIN(c, d, e, f, g, h, a, b, WK(i + 6)); \
  SORVANE_SHA_ROUND_PLAIN(b, c, d, e, f, g, h, a, WK(i + 7))

// Portable engine: the message schedule is kept in a ring of 16 words and extended in step with
// the rounds.
#define SORVANE_SHA_SCHEDULE_WK(i) (w[(i)&15] = Schedule(w, i)) + kRound[i]
// Rounds 0..15 take their words straight from the block and leave them in the ring for the
// schedule.
#define SORVANE_SHA_LOAD_WK(i) (w[i] = LoadBE64(block + 8 * (i))) + kRound[i]

// Slot i & 15 still holds W[i - 16]; for i = 16 this reads W[1], W[14], W[9] and W[0] from slots
// 1, 14, 9 and 0, and the caller then overwrites slot 0.
inline uint64_t Schedule(const uint64_t* w, int i) {
  const uint64_t w15 = w[(i - 15) & 15], w2 = w[(i - 2) & 15];
  const uint64_t s0 = Rotr(w15, 1) ^ Rotr(w15, 8) ^ (w15 >> 7);
  const uint64_t s1 = Rotr(w2, 19) ^ Rotr(w2, 61) ^ (w2 >> 6);
  return w[i & 15] + s0 + w[(i - 7) & 15] + s1;
}

// Runs all 80 rounds per block on local copies of the chaining words, then adds them back into
// state; blocks counts consecutive 128-byte blocks and may be zero.
void CompressPortable(uint64_t* state, const uint8_t* block, size_t blocks) {
  uint64_t w[16];
  for (; blocks > 0; --blocks, block += CSHA::kBlockSize) {
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Written out in full so that every ring index is a constant.
    SORVANE_SHA_EIGHT(0, SORVANE_SHA_LOAD_WK);
    SORVANE_SHA_EIGHT(8, SORVANE_SHA_LOAD_WK);
    // From round 16 each word is computed just before its round and stored over the word 16 rounds
    // older, which is no longer needed.
    SORVANE_SHA_EIGHT(16, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(24, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(32, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(40, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(48, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(56, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(64, SORVANE_SHA_SCHEDULE_WK);
    SORVANE_SHA_EIGHT(72, SORVANE_SHA_SCHEDULE_WK);
    // Adding the block's result to the incoming words makes the next block depend on all earlier
    // ones.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  SecureWipe(w, sizeof w);
}

#if SORVANE_SHA_HAS_VECTOR
// Vector engine: the schedule runs in SSE registers, two words per step, two rounds ahead of
// its use; W[t] + K[t] goes through a 16-word ring in memory to the scalar rounds, whose
// rotations compile to BMI2 rorx.
#define SORVANE_SHA_TARGET __attribute__((target("avx2,bmi2")))

// SSE has no 64-bit rotate, so rotr(x, n) is built from a right shift by n and a left shift by 64
// - n: here rotations by 1 and 8 plus a shift by 7, the same function Schedule applies to W[i -
// 15].
SORVANE_SHA_TARGET inline __m128i SmallSigma0(__m128i x) {
  return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(x, 1), _mm_slli_epi64(x, 63)),
                                     _mm_xor_si128(_mm_srli_epi64(x, 8), _mm_slli_epi64(x, 56))),
                       _mm_srli_epi64(x, 7));
}
// The same construction for rotations by 19 and 61 and a shift by 6, applied to W[i - 2].
SORVANE_SHA_TARGET inline __m128i SmallSigma1(__m128i x) {
  return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(x, 19), _mm_slli_epi64(x, 45)),
                                     _mm_xor_si128(_mm_srli_epi64(x, 61), _mm_slli_epi64(x, 3))),
                       _mm_srli_epi64(x, 6));
}

// Rounds i and i + 1, then W[i + 16] and W[i + 17] into the register that held W[i], W[i + 1].
#define SORVANE_SHA_PAIR(i, a, b, c, d, e, f, g, h)                                                \
  do {                                                                                             \
    SORVANE_SHA_ROUND_SHORT(a, b, c, d, e, f, g, h, wk[(i)&15]);                                   \
    SORVANE_SHA_ROUND_SHORT(h, a, b, c, d, e, f, g, wk[((i) + 1) & 15]);                           \
    if ((i) < 64) {                                                                                \
      __m128i& x = m[((i) / 2) & 7];                                                               \
      const __m128i w7 = _mm_alignr_epi8(m[((i) / 2 + 5) & 7], m[((i) / 2 + 4) & 7], 8);           \
      const __m128i w15 = _mm_alignr_epi8(m[((i) / 2 + 1) & 7], x, 8);                             \
      x = _mm_add_epi64(_mm_add_epi64(x, SmallSigma0(w15)),                                        \
                        _mm_add_epi64(w7, SmallSigma1(m[((i) / 2 + 7) & 7])));                     \
      _mm_store_si128(                                                                             \
          reinterpret_cast<__m128i*>(&wk[(i)&15]),                                                 \
          _mm_add_epi64(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[(i) + 16])))); \
    }                                                                                              \
  } while (false)

// Eight rounds as four pairs, renaming the working variables by two places per pair. Two schedule
// words can be computed together because W[t] needs W[t - 2] but nothing newer: W[i + 16] and W[i
// + 17] use W[i + 14] and W[i + 15], already in register m[(i / 2 + 7) & 7]. The new pair plus its
// constants goes into the wk slots rounds i and i + 1 just used, where rounds i + 16 and i + 17
// read it; from round 64 on nothing remains to schedule.
#define SORVANE_SHA_VECTOR_EIGHT(i)                \
  SORVANE_SHA_PAIR(i, a, b, c, d, e, f, g, h);     \
  SORVANE_SHA_PAIR(i + 2, g, h, a, b, c, d, e, f); \
  SORVANE_SHA_PAIR(i + 4, e, f, g, h, a, b, c, d); \
  SORVANE_SHA_PAIR(i + 6, c, d, e, f, g, h, a, b)

SORVANE_SHA_TARGET void CompressVector(uint64_t* state, const uint8_t* block, size_t blocks) {
  const __m128i byteSwap = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  // Aligned to 16 because it is written with _mm_store_si128, which needs an aligned address.
  alignas(16) uint64_t wk[16];
  __m128i m[8];
  for (; blocks > 0; --blocks, block += CSHA::kBlockSize) {
    // Register m[j] receives words 2j and 2j + 1, and wk the sums W + K for rounds 0..15; the
    // rounds then read only wk.
    for (int j = 0; j < 8; ++j) {
      m[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * j)),
                              byteSwap);
      _mm_store_si128(
          reinterpret_cast<__m128i*>(&wk[2 * j]),
          _mm_add_epi64(m[j], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[2 * j]))));
    }
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    SORVANE_SHA_VECTOR_EIGHT(0);
    SORVANE_SHA_VECTOR_EIGHT(8);
    SORVANE_SHA_VECTOR_EIGHT(16);
    SORVANE_SHA_VECTOR_EIGHT(24);
    SORVANE_SHA_VECTOR_EIGHT(32);
    SORVANE_SHA_VECTOR_EIGHT(40);
    SORVANE_SHA_VECTOR_EIGHT(48);
    SORVANE_SHA_VECTOR_EIGHT(56);
    SORVANE_SHA_VECTOR_EIGHT(64);
    SORVANE_SHA_VECTOR_EIGHT(72);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  SecureWipe(wk, sizeof wk);
}

// __builtin_cpu_init sets up the data __builtin_cpu_supports reads; both AVX2 and BMI2 are
// required because the vector engine is compiled for both.
bool CpuRunsVectorEngine() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}
#else
bool CpuRunsVectorEngine() { return false; }
#endif

// -1 until the first use detects the CPU; then the Engine value in use.
std::atomic<int> g_engine{-1};

// Detects the engine on first use and caches it; concurrent first callers may each run detection,
// which gives the same answer each time. A value already stored by SelectEngine is returned as is.
CSHA::Engine CurrentEngine() {
  int engine = g_engine.load(std::memory_order_relaxed);
  if (engine < 0) {
    engine =
        static_cast<int>(CpuRunsVectorEngine() ? CSHA::Engine::Vector : CSHA::Engine::Portable);
    g_engine.store(engine, std::memory_order_relaxed);
  }
  return static_cast<CSHA::Engine>(engine);
}

// AddData, FinalDigest and Transform all compress through here, so a change of g_engine takes
// effect from the next block on.
void Compress(uint64_t* state, const uint8_t* block, size_t blocks) {
#if SORVANE_SHA_HAS_VECTOR
  if (CurrentEngine() == CSHA::Engine::Vector) {
    CompressVector(state, block, blocks);
    return;
  }
#endif
  CompressPortable(state, block, blocks);
}

}  // namespace

// The portable engine runs anywhere; the vector one only when this build has it and the CPU
// reports AVX2 and BMI2.
bool CSHA::EngineAvailable(Engine engine) {
  return engine == Engine::Portable || CpuRunsVectorEngine();
}

CSHA::Engine CSHA::ActiveEngine() { return CurrentEngine(); }

// Stored globally, so every CSHA object, including one in the middle of a message, uses the new
// engine from its next block.
bool CSHA::SelectEngine(Engine engine) {
  if (!EngineAvailable(engine)) return false;
  g_engine.store(static_cast<int>(engine), std::memory_order_relaxed);
  return true;
}

CSHA::CSHA() { Reset(); }

CSHA::~CSHA() { Wipe(); }

void CSHA::Wipe() {
  SecureWipe(block_, sizeof block_);
  SecureWipe(h_, sizeof h_);
}

// Restores the starting chaining words and a zero length; dataAdded_ goes back to false, so
// FinalDigest refuses until AddData is called again.
void CSHA::Reset() {
  dataAdded_ = false;
  std::memset(block_, 0, sizeof block_);
  std::memcpy(h_, kInitial, sizeof h_);
  lengthLow_ = 0;
  lengthHigh_ = 0;
}

void CSHA::AddData(const uint8_t* data, int32_t length) {
  if (length < 0 || (length > 0 && data == nullptr))
    throw std::runtime_error("FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  dataAdded_ = true;
  if (length == 0) return;
  // Bytes already waiting in block_, from the bit count: after 200 bytes lengthLow_ is 1600, 1600
  // >> 3 = 200, and 200 % 128 = 72.
  size_t fill = static_cast<size_t>((lengthLow_ >> 3) % kBlockSize);
  const uint64_t bits = static_cast<uint64_t>(length) << 3;
  lengthLow_ += bits;
  // An unsigned wrap of the low word is the carry into the high word.
  if (lengthLow_ < bits) ++lengthHigh_;
  size_t left = static_cast<size_t>(length);
  if (fill > 0) {
    // Tops up the partial block: with 72 bytes waiting and 100 added, 56 are taken, the block is
    // compressed and 44 remain.
    const size_t take = left < kBlockSize - fill ? left : kBlockSize - fill;
    std::memcpy(block_ + fill, data, take);
    data += take;
    left -= take;
    fill += take;
    if (fill < kBlockSize) return;
    Compress(h_, block_, 1);
  }
  // Whole blocks are compressed straight from the caller's data without copying; only a tail under
  // 128 bytes is kept in block_.
  const size_t blocks = left / kBlockSize;
  if (blocks > 0) {
    Compress(h_, data, blocks);
    data += blocks * kBlockSize;
    left -= blocks * kBlockSize;
  }
  if (left > 0) std::memcpy(block_, data, left);
}

void CSHA::FinalDigest(uint8_t* digest) {
  if (!dataAdded_)
    throw std::runtime_error(
        "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");
  size_t fill = static_cast<size_t>((lengthLow_ >> 3) % kBlockSize);
  // The byte 0x80 appends the single 1 bit that padding starts with; block_ always has room since
  // fill is below 128 here.
  block_[fill++] = 0x80;
  // 112 bytes or more in the last block leave no room for the length: pad an extra block.
  if (fill > kLengthFieldOffset) {
    // With 111 bytes waiting, fill becomes 112 after the 0x80 and the length fits; with 112
    // waiting it becomes 113, so this block is zero-filled and compressed and the length goes in a
    // fresh one.
    std::memset(block_ + fill, 0, kBlockSize - fill);
    Compress(h_, block_, 1);
    fill = 0;
  }
  std::memset(block_ + fill, 0, kLengthFieldOffset - fill);
  // High word first, so bytes 112..127 hold the bit count as one 128-bit big-endian number.
  StoreBE64(block_ + kLengthFieldOffset, lengthHigh_);
  StoreBE64(block_ + kLengthFieldOffset + 8, lengthLow_);
  Compress(h_, block_, 1);
  for (int i = 0; i < 8; ++i) StoreBE64(digest + 8 * i, h_[i]);
  // Wipe clears the chaining words that held the result, then Reset readies the object for a new
  // message.
  Wipe();
  Reset();
}

void CSHA::Digest(const uint8_t* data, size_t length, uint8_t* digest) {
  CSHA sha;
  // 2^30 fits AddData's int32_t length; larger buffers are fed in pieces of that size and the
  // remainder last, which may be zero, so an empty buffer still counts as data added.
  constexpr size_t kPiece = size_t{1} << 30;
  while (length > kPiece) {
    sha.AddData(data, static_cast<int32_t>(kPiece));
    data += kPiece;
    length -= kPiece;
  }
  sha.AddData(data, static_cast<int32_t>(length));
  sha.FinalDigest(digest);
}

// Compresses one block into h_ without touching block_ or the bit count, so padding does not
// account for it.
void CSHA::Transform(const uint8_t* block) { Compress(h_, block, 1); }

}  // namespace sorvane
