#include "core/crypto/StreamCipher.h"

#include <cstring>

#include "core/common/SecureBuffer.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

inline uint32_t Odd(uint32_t y) { return (y & ~2u) | 1u; }

// Rotates the n-word number p[0] (most significant) .. p[n-1] left by 5 bits.
inline void Rotate5(uint32_t* p, int n) {
  const uint32_t top = p[0] >> 27;
  for (int i = 0; i < n - 1; ++i) p[i] = (p[i] << 5) | (p[i + 1] >> 27);
  p[n - 1] = (p[n - 1] << 5) | top;
}

inline void ChainMultiply(uint32_t* p, int n) {
  uint32_t previous = p[0];
  p[0] = p[0] * (2 * p[0] + 5);
  for (int i = 1; i < n; ++i) {
    const uint32_t before = p[i];
    p[i] = p[i] * (2 * p[i] + Odd(previous));
    previous = before;
  }
}

inline void StepMode3(uint32_t* p) {
  static constexpr int kPartner[8] = {5, 4, 6, 7, 2, 3, 0, 1};
  for (int round = 0; round < 8; ++round) {
    uint32_t t[8];
    for (int j = 0; j < 8; ++j) t[j] = p[j] * (2 * p[j] + Odd(p[kPartner[j]]));
    for (int i = 0; i < 7; ++i) p[i] = (t[i] << 5) | (t[i + 1] >> 27);
    p[7] = (t[7] << 5) | (t[0] >> 27);
  }
}

}  // namespace

CStreamCipher::CStreamCipher() : workBuffer_(new uint8_t[kWorkBufferSize]) {}

CStreamCipher::~CStreamCipher() {
  if (state_) Clear(false);
}

void CStreamCipher::SetWordCount(int32_t count) { wordCount_ = count; }

int CStreamCipher::SetKey(const uint32_t* key) {
  if (state_) Clear(true);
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
  std::memcpy(out, initial_.get(), sizeof(uint32_t) * static_cast<size_t>(wordCount_));
}

void CStreamCipher::Step(uint32_t* state) const {
  switch (mode_) {
    case 1:
      ChainMultiply(state, wordCount_);
      Rotate5(state, wordCount_);
      break;
    case 2:
      Rotate5(state, wordCount_);
      ChainMultiply(state, wordCount_);
      break;
    default:
      StepMode3(state);
      break;
  }
}

void CStreamCipher::CryptBuffer(const uint8_t* source, int32_t length, uint8_t* destination) {
  if (length <= 0) return;
  size_t remaining = static_cast<size_t>(length);
  uint32_t* s = state_.get();
  const int half = wordCount_ / 2;
  while (remaining > kBlockSize) {
    for (int k = 0; k < 4; ++k) StoreU32(destination + 4 * k, LoadU32(source + 4 * k) ^ s[half + k]);
    Step(s);
    source += kBlockSize;
    destination += kBlockSize;
    remaining -= kBlockSize;
  }
  uint8_t keystream[kBlockSize];
  for (int k = 0; k < 4; ++k) StoreU32(keystream + 4 * k, s[half + k]);
  for (size_t i = 0; i < remaining; ++i) destination[i] = source[i] ^ keystream[i];
  SecureWipe(keystream, sizeof keystream);
}

void CStreamCipher::CryptBlocksStepping(uint8_t* data, size_t count) {
  uint32_t* s = state_.get();
  const int half = wordCount_ / 2;
  size_t offset = 0;
  while (offset < count) {
    const size_t n = count - offset < kBlockSize ? count - offset : kBlockSize;
    uint8_t keystream[kBlockSize];
    for (int k = 0; k < 4; ++k) StoreU32(keystream + 4 * k, s[half + k]);
    for (size_t i = 0; i < n; ++i) data[offset + i] ^= keystream[i];
    Step(s);
    offset += n;
  }
}

uint64_t CStreamCipher::CryptStream(std::FILE* input, std::FILE* output) {
  uint64_t total = 0;
  for (;;) {
    const size_t got = std::fread(workBuffer_.get(), 1, kWorkBufferSize, input);
    if (got == 0) break;
    CryptBlocksStepping(workBuffer_.get(), got);
    std::fwrite(workBuffer_.get(), 1, got, output);
    total += got;
  }
  return total;
}

uint64_t CStreamCipher::CryptStreamLength(std::FILE* input, uint64_t length, std::FILE* output) {
  uint64_t done = 0;
  while (done < length) {
    const uint64_t left = length - done;
    const size_t want = left > kWorkBufferSize ? kWorkBufferSize : static_cast<size_t>(left);
    const size_t got = std::fread(workBuffer_.get(), 1, want, input);
    if (got == 0) break;  // input ended early: stop, never wait
    CryptBlocksStepping(workBuffer_.get(), got);
    std::fwrite(workBuffer_.get(), 1, got, output);
    done += got;
  }
  return done;
}

void CStreamCipher::Clear(bool keepCount) {
  const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(wordCount_ > 0 ? wordCount_ : 0);
  if (state_) SecureWipe(state_.get(), bytes);
  if (initial_) SecureWipe(initial_.get(), bytes);
  state_.reset();
  initial_.reset();
  collectedBits_ = 0;
  if (!keepCount) wordCount_ = -1;
}

}  // namespace sorvane
