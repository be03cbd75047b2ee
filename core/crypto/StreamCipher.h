#pragma once
// CStreamCipher: the word-oriented keystream cipher with a 256-bit state. Data is XORed with the
// upper half of the state (words 4..7, little-endian); after each 16-byte block the state is
// advanced by one step. Enciphering and deciphering are the same operation.

#include <cstdint>
#include <cstdio>
#include <memory>

namespace sorvane {

class CStreamCipher {
 public:
  static constexpr int kWordCount = 8;
  static constexpr size_t kBlockSize = 16;
  static constexpr size_t kWorkBufferSize = 1024000;

  CStreamCipher();
  ~CStreamCipher();
  CStreamCipher(const CStreamCipher&) = delete;
  CStreamCipher& operator=(const CStreamCipher&) = delete;

  void SetWordCount(int32_t count);
  int32_t WordCount() const { return wordCount_; }
  int32_t Mode() const { return mode_; }
  void SetMode(int32_t mode) { mode_ = mode; }
  bool HasKey() const { return state_ != nullptr; }

  // Builds state and initial state from wordCount key words; returns 4 * wordCount.
  int SetKey(const uint32_t* key);
  void GetInitialState(uint32_t* out) const;
  // Advances the given state by one step of the current mode.
  void Step(uint32_t* state) const;
  // Enciphers length bytes; no step after the last (partial or full) block.
  void CryptBuffer(const uint8_t* source, int32_t length, uint8_t* destination);
  // Enciphers from the input's position to its end; steps after every block, also a partial
  // last one. Returns the number of bytes processed.
  uint64_t CryptStream(std::FILE* input, std::FILE* output);
  // Enciphers exactly length bytes (or until the input ends, whichever comes first); returns
  // the number of bytes processed.
  uint64_t CryptStreamLength(std::FILE* input, uint64_t length, std::FILE* output);
  void Clear(bool keepCount);

  const uint32_t* State() const { return state_.get(); }

 private:
  // XORs count bytes (count <= blocks * 16) with the keystream, stepping after each block.
  void CryptBlocksStepping(uint8_t* data, size_t count);

  std::unique_ptr<uint32_t[]> state_;
  std::unique_ptr<uint32_t[]> initial_;
  int32_t wordCount_ = -1;
  int32_t mode_ = 3;
  uint32_t collectedBits_ = 0;
  std::unique_ptr<uint8_t[]> workBuffer_;
};

}  // namespace sorvane
