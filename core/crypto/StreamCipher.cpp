#include "core/crypto/StreamCipher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/KeystreamAhead.h"
#include "platform/LittleEndian.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SORVANE_CIPHER_HAS_AVX512 1
#include <immintrin.h>
#else
#define SORVANE_CIPHER_HAS_AVX512 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define SORVANE_FORCE_INLINE inline __attribute__((always_inline))
#else
#define SORVANE_FORCE_INLINE inline
#endif

namespace sorvane {
namespace {

// The odd function: clears bit 1 and sets bit 0. (y & ~3) + 1 equals (y & ~2) | 1 and lets the
// compiler fold the + 1 into the address arithmetic of 2p + odd(q).
SORVANE_FORCE_INLINE uint32_t Odd(uint32_t y) { return (y & ~3u) + 1u; }

// Little-endian 32-bit data words; a plain load/store on little-endian hosts.
SORVANE_FORCE_INLINE uint32_t LoadWord(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
#else
  return LoadU32(p);
#endif
}

SORVANE_FORCE_INLINE void StoreWord(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &v, sizeof v);
#else
  StoreU32(p, v);
#endif
}

SORVANE_FORCE_INLINE uint32_t Product(uint32_t p, uint32_t partner) {
  return p * (2u * p + Odd(partner));
}

// The 256-bit rotation's piece of one word: (high << 5) | (low >> 27).
SORVANE_FORCE_INLINE uint32_t Join(uint32_t high, uint32_t low) {
  return (high << 5) | (low >> 27);
}

// The same piece, with kDoubleShift in one x86 double-shift instruction instead of two shifts and
// an OR. On recent Intel cores that instruction shares a port with the multiplier, so the
// double-shift engine uses it for half of the words only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SORVANE_CIPHER_HAS_DOUBLE_SHIFT 1
#else
#define SORVANE_CIPHER_HAS_DOUBLE_SHIFT 0
#endif
template <bool kDoubleShift>
SORVANE_FORCE_INLINE uint32_t JoinWith(uint32_t high, uint32_t low) {
#if SORVANE_CIPHER_HAS_DOUBLE_SHIFT
  if constexpr (kDoubleShift) {
    __asm__("shldl $5, %1, %0" : "+r"(high) : "r"(low) : "cc");
    return high;
  }
#endif
  return Join(high, low);
}

// One mode-3 round on eight words held in locals: all eight products from the round's input, then
// the 256-bit number t0..t7 (t0 most significant) rotated left by 5 bits. With kDoubleShift,
// words 2 to 5 are joined by the double-shift instruction. Measured on a Xeon of the Sapphire
// Rapids generation over all 256 choices of words: three to five words do best, within about 1 %
// of each other; fewer keep more operations, more make the multiplier's port the limit.
template <bool kDoubleShift>
SORVANE_FORCE_INLINE void Mode3Round(uint32_t& p0, uint32_t& p1, uint32_t& p2, uint32_t& p3,
                                     uint32_t& p4, uint32_t& p5, uint32_t& p6, uint32_t& p7) {
  const uint32_t t0 = Product(p0, p5), t1 = Product(p1, p4), t2 = Product(p2, p6),
                 t3 = Product(p3, p7), t4 = Product(p4, p2), t5 = Product(p5, p3),
                 t6 = Product(p6, p0), t7 = Product(p7, p1);
  p0 = Join(t0, t1);
  p1 = Join(t1, t2);
  p2 = JoinWith<kDoubleShift>(t2, t3);
  p3 = JoinWith<kDoubleShift>(t3, t4);
  p4 = JoinWith<kDoubleShift>(t4, t5);
  p5 = JoinWith<kDoubleShift>(t5, t6);
  p6 = Join(t6, t7);
  p7 = Join(t7, t0);
}

// A step is eight rounds, written out so that the state stays in registers.
#define SORVANE_MODE3_STEP(kDoubleShift, p0, p1, p2, p3, p4, p5, p6, p7) \
  do {                                                                   \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
    Mode3Round<kDoubleShift>(p0, p1, p2, p3, p4, p5, p6, p7);            \
  } while (false)

void Mode3StepPortable(uint32_t* s) {
  uint32_t p0 = s[0], p1 = s[1], p2 = s[2], p3 = s[3], p4 = s[4], p5 = s[5], p6 = s[6], p7 = s[7];
  SORVANE_MODE3_STEP(false, p0, p1, p2, p3, p4, p5, p6, p7);
  s[0] = p0;
  s[1] = p1;
  s[2] = p2;
  s[3] = p3;
  s[4] = p4;
  s[5] = p5;
  s[6] = p6;
  s[7] = p7;
}

// XORs each 16-byte block with state words 4..7 and steps; the state lives in locals throughout.
// Without a source (kXorSource false) the keystream itself is stored.
template <bool kXorSource, bool kDoubleShift>
void Mode3BlocksScalarLoop(uint32_t* s, const uint8_t* source, uint8_t* destination,
                           size_t blocks) {
  uint32_t p0 = s[0], p1 = s[1], p2 = s[2], p3 = s[3], p4 = s[4], p5 = s[5], p6 = s[6], p7 = s[7];
  for (size_t b = 0; b < blocks; ++b) {
    uint32_t d0 = p4, d1 = p5, d2 = p6, d3 = p7;
    if constexpr (kXorSource) {
      d0 ^= LoadWord(source);
      d1 ^= LoadWord(source + 4);
      d2 ^= LoadWord(source + 8);
      d3 ^= LoadWord(source + 12);
      source += 16;
    }
    StoreWord(destination, d0);
    StoreWord(destination + 4, d1);
    StoreWord(destination + 8, d2);
    StoreWord(destination + 12, d3);
    destination += 16;
    SORVANE_MODE3_STEP(kDoubleShift, p0, p1, p2, p3, p4, p5, p6, p7);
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

void Mode3BlocksPortable(uint32_t* s, const uint8_t* source, uint8_t* destination, size_t blocks) {
  if (source != nullptr) {
    Mode3BlocksScalarLoop<true, false>(s, source, destination, blocks);
  } else {
    Mode3BlocksScalarLoop<false, false>(s, nullptr, destination, blocks);
  }
}

#if SORVANE_CIPHER_HAS_DOUBLE_SHIFT
void Mode3BlocksDoubleShift(uint32_t* s, const uint8_t* source, uint8_t* destination,
                            size_t blocks) {
  if (source != nullptr) {
    Mode3BlocksScalarLoop<true, true>(s, source, destination, blocks);
  } else {
    Mode3BlocksScalarLoop<false, true>(s, nullptr, destination, blocks);
  }
}
#endif

#if SORVANE_CIPHER_HAS_AVX512
// The step is one long dependency chain; the scalar form is limited by the number of integer
// operations per round, the vector form by latency. Here all eight words of a round travel in
// two 4-lane vectors, with the lanes laid out as a = words (2, 5, 3, 6) and b = words
// (4, 1, 0, 7). With this layout each regrouping a round needs is a single shuffle of the
// products: the rotation neighbour of every word (word j + 1), the odd-function partner and the
// partner's neighbour. Computing the partners' rotated values straight from the products (rather
// than shuffling the rotated state) keeps a second shuffle off the critical path.
#define SORVANE_SHUFPS(x, y, i0, i1, i2, i3) \
  _mm_castps_si128(                          \
      _mm_shuffle_ps(_mm_castsi128_ps(x), _mm_castsi128_ps(y), _MM_SHUFFLE(i3, i2, i1, i0)))
// (x & ~3) | 1 per lane: ternary-logic function (A & B) | C.
#define SORVANE_ODD4(x) _mm_ternarylogic_epi32((x), clearLow2, one, 0xEA)

// One round on both vectors. New word j = (t[j] << 5) | (t[j+1] >> 27): the neighbours of
// (2,5,3,6) are (3,6,4,7), of (4,1,0,7) are (5,2,1,0). The partners' new words are built the same
// way from the products: partners (6,3,7,0) with neighbours (7,4,0,1), partners (2,4,5,1) with
// neighbours (3,5,6,2).
#define SORVANE_AVX512_ROUND()                                                               \
  do {                                                                                       \
    const __m128i ta = _mm_mullo_epi32(a, _mm_add_epi32(_mm_add_epi32(a, a), oddA));         \
    const __m128i tb = _mm_mullo_epi32(b, _mm_add_epi32(_mm_add_epi32(b, b), oddB));         \
    a = _mm_shldi_epi32(ta, SORVANE_SHUFPS(ta, tb, 2, 3, 0, 3), 5);                          \
    b = _mm_shldi_epi32(tb, SORVANE_SHUFPS(ta, tb, 1, 0, 1, 2), 5);                          \
    oddA = SORVANE_ODD4(_mm_shldi_epi32(SORVANE_SHUFPS(ta, tb, 3, 2, 3, 2),                  \
                                        _mm_shuffle_epi32(tb, _MM_SHUFFLE(1, 2, 0, 3)), 5)); \
    oddB = SORVANE_ODD4(_mm_shldi_epi32(_mm_unpacklo_epi32(ta, tb),                          \
                                        _mm_shuffle_epi32(ta, _MM_SHUFFLE(0, 3, 1, 2)), 5)); \
  } while (false)

template <bool kXorSource>
__attribute__((target("avx512f,avx512vl,avx512vbmi2"))) void Mode3BlocksAvx512Loop(
    uint32_t* s, const uint8_t* source, uint8_t* destination, size_t blocks) {
  const __m128i clearLow2 = _mm_set1_epi32(~3), one = _mm_set1_epi32(1);
  __m128i a = _mm_setr_epi32(static_cast<int>(s[2]), static_cast<int>(s[5]), static_cast<int>(s[3]),
                             static_cast<int>(s[6]));
  __m128i b = _mm_setr_epi32(static_cast<int>(s[4]), static_cast<int>(s[1]), static_cast<int>(s[0]),
                             static_cast<int>(s[7]));
  // odd() of each lane's partner word: partners of (2,5,3,6) are (6,3,7,0), of (4,1,0,7) (2,4,5,1).
  __m128i oddA = SORVANE_ODD4(SORVANE_SHUFPS(a, b, 3, 2, 3, 2));
  __m128i oddB = SORVANE_ODD4(_mm_unpacklo_epi32(a, b));
  for (size_t n = 0; n < blocks; ++n) {
    // Keystream words 4, 5, 6, 7 sit in lanes b0, a1, a3, b3.
    __m128i key = _mm_shuffle_epi32(SORVANE_SHUFPS(a, b, 1, 3, 0, 3), _MM_SHUFFLE(3, 1, 0, 2));
    if constexpr (kXorSource) {
      key = _mm_xor_si128(key, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
      source += 16;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), key);
    destination += 16;
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
    SORVANE_AVX512_ROUND();
  }
  uint32_t la[4], lb[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(la), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lb), b);
  s[2] = la[0];
  s[5] = la[1];
  s[3] = la[2];
  s[6] = la[3];
  s[4] = lb[0];
  s[1] = lb[1];
  s[0] = lb[2];
  s[7] = lb[3];
  SecureWipe(la, sizeof la);
  SecureWipe(lb, sizeof lb);
}

void Mode3BlocksAvx512(uint32_t* s, const uint8_t* source, uint8_t* destination, size_t blocks) {
  if (source != nullptr) {
    Mode3BlocksAvx512Loop<true>(s, source, destination, blocks);
  } else {
    Mode3BlocksAvx512Loop<false>(s, nullptr, destination, blocks);
  }
}
#undef SORVANE_AVX512_ROUND
#undef SORVANE_ODD4
#undef SORVANE_SHUFPS

bool CpuRunsAvx512Engine() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi2");
  }();
  return runs;
}
#endif

using BlockLoop = CKeystreamAhead::BlockLoop;

// -1 until the first use detects the CPU; then the Engine value in use.
std::atomic<int> g_engine{-1};
std::atomic<bool> g_aheadAllowed{true};

CStreamCipher::Engine CurrentEngine() {
  int engine = g_engine.load(std::memory_order_relaxed);
  if (engine < 0) {
    engine = static_cast<int>(CStreamCipher::DetectEngine());
    g_engine.store(engine, std::memory_order_relaxed);
  }
  return static_cast<CStreamCipher::Engine>(engine);
}

// The block loop of an engine; null when this build or CPU cannot run it.
BlockLoop EngineBlockLoop(CStreamCipher::Engine engine) {
  switch (engine) {
    case CStreamCipher::Engine::Portable:
      return Mode3BlocksPortable;
    case CStreamCipher::Engine::DoubleShift:
#if SORVANE_CIPHER_HAS_DOUBLE_SHIFT
      return Mode3BlocksDoubleShift;
#else
      return nullptr;
#endif
    case CStreamCipher::Engine::Avx512:
#if SORVANE_CIPHER_HAS_AVX512
      if (CpuRunsAvx512Engine()) return Mode3BlocksAvx512;
#endif
      return nullptr;
  }
  return nullptr;
}

constexpr CStreamCipher::Engine kEngines[] = {CStreamCipher::Engine::Portable,
                                              CStreamCipher::Engine::DoubleShift,
                                              CStreamCipher::Engine::Avx512};

// The fastest engine this CPU runs, timed on a small keystream-only buffer: the shortest of a few
// runs each, the engines taking turns so that a change of clock speed or an interruption during
// the measurement does not fall on one engine alone.
CStreamCipher::Engine FastestEngine() {
  constexpr size_t kBlocks = 512;  // 8 KiB: a few tens of microseconds per run
  constexpr int kRuns = 3;
  constexpr size_t kCount = sizeof kEngines / sizeof kEngines[0];
  std::vector<uint8_t> out(kBlocks * CStreamCipher::kBlockSize);
  uint32_t state[CStreamCipher::kWordCount] = {0x1234567u, 0x89ABCDEu, 0x2468ACEu, 0x13579BDu,
                                               0x0F1E2D3u, 0x4C5B6A7u, 0x8899AABu, 0xCCDDEEFu};
  int64_t best[kCount];
  for (size_t e = 0; e < kCount; ++e) {
    best[e] = INT64_MAX;
    // Warm up caches and the vector unit.
    if (BlockLoop loop = EngineBlockLoop(kEngines[e])) loop(state, nullptr, out.data(), kBlocks);
  }
  for (int run = 0; run < kRuns; ++run) {
    for (size_t e = 0; e < kCount; ++e) {
      BlockLoop loop = EngineBlockLoop(kEngines[e]);
      if (loop == nullptr) continue;
      const auto start = std::chrono::steady_clock::now();
      loop(state, nullptr, out.data(), kBlocks);
      const auto took = std::chrono::steady_clock::now() - start;
      best[e] = std::min<int64_t>(
          best[e], std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
    }
  }
  size_t fastest = 0;  // the portable engine always runs
  for (size_t e = 1; e < kCount; ++e) {
    if (best[e] < best[fastest]) fastest = e;
  }
  return kEngines[fastest];
}

BlockLoop CurrentBlockLoop() { return EngineBlockLoop(CurrentEngine()); }

// Rotates the n-word number p[0] (most significant) .. p[n-1] left by 5 bits.
void Rotate5(uint32_t* p, int n) {
  const uint32_t top = p[0] >> 27;
  for (int i = 0; i < n - 1; ++i) p[i] = (p[i] << 5) | (p[i + 1] >> 27);
  p[n - 1] = (p[n - 1] << 5) | top;
}

// The single-round chain multiply of modes 1 and 2: word i uses the value word i - 1 had before
// this multiply changed it.
void ChainMultiply(uint32_t* p, int n) {
  uint32_t previous = p[0];
  p[0] = p[0] * (2u * p[0] + 5u);
  for (int i = 1; i < n; ++i) {
    const uint32_t before = p[i];
    p[i] = p[i] * (2u * p[i] + Odd(previous));
    previous = before;
  }
}

// The keystream block of an 8-word state: words 4..7, little-endian.
void KeystreamBlock(const uint32_t* state, uint8_t* out) {
  for (int k = 0; k < 4; ++k) StoreU32(out + 4 * k, state[4 + k]);
}

bool KeystreamAheadWorthwhile() {
  return g_aheadAllowed.load(std::memory_order_relaxed) && CKeystreamAhead::Worthwhile();
}

}  // namespace

bool CStreamCipher::EngineAvailable(Engine engine) { return EngineBlockLoop(engine) != nullptr; }

CStreamCipher::Engine CStreamCipher::ActiveEngine() { return CurrentEngine(); }

CStreamCipher::Engine CStreamCipher::DetectEngine() {
  if (const char* forced = std::getenv(kEngineVariable)) {
    const std::string name(forced);
    for (Engine engine : kEngines) {
      if (name == EngineName(engine) && EngineAvailable(engine)) return engine;
    }
  }
  return FastestEngine();
}

const char* CStreamCipher::EngineName(Engine engine) {
  switch (engine) {
    case Engine::Portable:
      return "portable";
    case Engine::DoubleShift:
      return "doubleshift";
    case Engine::Avx512:
      return "avx512";
  }
  return "";
}

bool CStreamCipher::SelectEngine(Engine engine) {
  if (!EngineAvailable(engine)) return false;
  g_engine.store(static_cast<int>(engine), std::memory_order_relaxed);
  return true;
}

void CStreamCipher::AllowKeystreamAhead(bool allowed) {
  g_aheadAllowed.store(allowed, std::memory_order_relaxed);
}

CStreamCipher::CStreamCipher() = default;

CStreamCipher::~CStreamCipher() {
  if (state_) Clear(false);
  // The buffer held plaintext of the files processed; only the part ever filled is wiped, so
  // that a cipher used for a small file does not wipe a whole megabyte.
  if (workBuffer_) SecureWipe(workBuffer_.get(), workBufferUsed_);
}

void CStreamCipher::SetWordCount(int32_t count) { wordCount_ = count; }

bool CStreamCipher::SetMode(int32_t mode) {
  if (mode < 1 || mode > 3) return false;
  mode_ = mode;
  return true;
}

bool CStreamCipher::StepWordCountValid() const {
  return wordCount_ >= 2 && wordCount_ <= kMaxWordCount;
}

int CStreamCipher::SetKey(const uint32_t* key) {
  if (state_) Clear(true);
  // Key set-up collects two bits of each of words 0..n-2 into the last word; the masks run out
  // after 15 words, and the keystream block is defined for eight words only.
  if (wordCount_ != kWordCount) return 0;
  const int n = wordCount_;
  state_.reset(new uint32_t[static_cast<size_t>(n)]());
  initial_.reset(new uint32_t[static_cast<size_t>(n)]());
  collectedBits_ = 0;
  for (int i = 0; i < n - 1; ++i) {
    state_[i] = key[i] & 0x3FFFFFFFu;
    initial_[i] = state_[i];
    collectedBits_ |= key[i] & (0xC0000000u >> (2 * i + 2));
  }
  state_[n - 1] = (key[n - 1] & 0x0000FFFFu) | collectedBits_;
  initial_[n - 1] = state_[n - 1];
  return 4 * n;
}

void CStreamCipher::GetInitialState(uint32_t* out) const {
  if (!initial_) return;
  std::memcpy(out, initial_.get(), sizeof(uint32_t) * kWordCount);
}

void CStreamCipher::Step(uint32_t* state) const {
  switch (mode_) {
    case 1:
      if (!StepWordCountValid()) return;
      ChainMultiply(state, wordCount_);
      Rotate5(state, wordCount_);
      break;
    case 2:
      if (!StepWordCountValid()) return;
      Rotate5(state, wordCount_);
      ChainMultiply(state, wordCount_);
      break;
    default:
      Mode3StepPortable(state);
      break;
  }
}

void CStreamCipher::CryptBlocks(const uint8_t* source, uint8_t* destination, size_t blocks) {
  if (blocks == 0) return;
  if (mode_ == 3) {
    CurrentBlockLoop()(state_.get(), source, destination, blocks);
    return;
  }
  // Modes 1 and 2: a keyed state always has eight words.
  uint8_t keystream[kBlockSize];
  for (size_t b = 0; b < blocks; ++b) {
    KeystreamBlock(state_.get(), keystream);
    for (size_t i = 0; i < kBlockSize; ++i) destination[i] = source[i] ^ keystream[i];
    if (mode_ == 1) {
      ChainMultiply(state_.get(), kWordCount);
      Rotate5(state_.get(), kWordCount);
    } else {
      Rotate5(state_.get(), kWordCount);
      ChainMultiply(state_.get(), kWordCount);
    }
    source += kBlockSize;
    destination += kBlockSize;
  }
  SecureWipe(keystream, sizeof keystream);
}

void CStreamCipher::CryptBuffer(const uint8_t* source, int32_t length, uint8_t* destination) {
  if (!state_ || length <= 0) return;
  const size_t total = static_cast<size_t>(length);
  // Every block but the last is followed by a step; the last (1..16 bytes) is not.
  const size_t steppedBlocks = (total - 1) / kBlockSize;
  CryptBlocks(source, destination, steppedBlocks);
  const size_t done = steppedBlocks * kBlockSize;
  uint8_t keystream[kBlockSize];
  KeystreamBlock(state_.get(), keystream);
  for (size_t i = 0; i < total - done; ++i) destination[done + i] = source[done + i] ^ keystream[i];
  SecureWipe(keystream, sizeof keystream);
}

void CStreamCipher::CryptWorkBuffer(size_t count) {
  uint8_t* data = workBuffer_.get();
  const size_t blocks = (count + kBlockSize - 1) / kBlockSize;
  // A partial last block is padded inside the buffer (count < kWorkBufferSize whenever the
  // count is not a multiple of 16); the padding is enciphered but never written.
  std::memset(data + count, 0, blocks * kBlockSize - count);
  workBufferUsed_ = std::max(workBufferUsed_, blocks * kBlockSize);
  CryptBlocks(data, data, blocks);
}

uint64_t CStreamCipher::CryptStream(std::FILE* input, std::FILE* output) {
  if (!state_) return 0;
  return CryptChunks(input, UINT64_MAX, output);
}

uint64_t CStreamCipher::CryptStreamLength(std::FILE* input, uint64_t length, std::FILE* output) {
  if (!state_) return 0;
  return CryptChunks(input, length, output);
}

uint64_t CStreamCipher::CryptChunks(std::FILE* input, uint64_t length, std::FILE* output) {
  if (!workBuffer_) workBuffer_.reset(new uint8_t[kWorkBufferSize]);
  uint8_t* data = workBuffer_.get();
  bool ahead = false;
  uint64_t done = 0;
  while (done < length) {
    const uint64_t left = length - done;
    const size_t want = left > kWorkBufferSize ? kWorkBufferSize : static_cast<size_t>(left);
    const size_t got = std::fread(data, 1, want, input);
    workBufferUsed_ = std::max(workBufferUsed_, got);
    if (got == 0) break;
    // More than one chunk to go: from here on the keystream comes from a second thread.
    if (!ahead && mode_ == 3 && got == kWorkBufferSize && left > got &&
        KeystreamAheadWorthwhile()) {
      if (!ahead_) ahead_ = std::make_unique<CKeystreamAhead>(kWorkBufferSize);
      ahead = ahead_->Start(state_.get(), CurrentBlockLoop());
    }
    if (ahead) {
      ahead_->Combine(data, got);
    } else {
      CryptWorkBuffer(got);
    }
    const size_t written = std::fwrite(data, 1, got, output);
    done += written;
    const bool goOn = !chunkObserver_ || chunkObserver_(done);
    // A short read is the end of the input (or a read error): never wait for more.
    if (!goOn || written != got || got < want || std::ferror(input)) break;
  }
  if (ahead) ahead_->Finish(state_.get());
  return done;
}

void CStreamCipher::Clear(bool keepCount) {
  // Keyed arrays always hold kWordCount words, whatever the word count was set to since.
  const size_t bytes = sizeof(uint32_t) * kWordCount;
  if (state_) SecureWipe(state_.get(), bytes);
  if (initial_) SecureWipe(initial_.get(), bytes);
  state_.reset();
  initial_.reset();
  collectedBits_ = 0;
  if (!keepCount) wordCount_ = -1;
}

}  // namespace sorvane
