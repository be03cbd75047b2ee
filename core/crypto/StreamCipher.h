#pragma once
// CStreamCipher: the word-oriented keystream cipher with a 256-bit state. Data is XORed with the
// upper half of the state (words 4..7, little-endian); after each 16-byte block the state is
// advanced by one step. Enciphering and deciphering are the same operation.
//
// The three processing calls differ in one respect that stored data depends on: CryptBuffer does
// not step after its last (partial or full) block, the two file operations do.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace sorvane {

class CKeystreamAhead;

class CStreamCipher {
 public:
  static constexpr int kWordCount = 8;      // the only word count the system uses
  static constexpr int kMaxWordCount = 64;  // largest count Step accepts in modes 1 and 2
  static constexpr size_t kBlockSize = 16;
  static constexpr size_t kWorkBufferSize = 1024000;
  static_assert(kWorkBufferSize % kBlockSize == 0, "chunks must end on block boundaries");

  // Implementations of the mode-3 block loop, all with the same output. Portable is plain C++;
  // DoubleShift joins half of each round's words with the x86 double-shift instruction (x86-64
  // builds); Avx512 keeps a round's words in two vector registers and needs AVX-512 VL and VBMI2.
  // Which one is fastest depends on the processor (the double shift and vector integer latency
  // differ between families), so the first use measures them (see DetectEngine).
  enum class Engine { Portable, DoubleShift, Avx512 };
  // The environment variable that forces an engine by its name (see EngineName).
  static constexpr const char* kEngineVariable = "SORVANE_CIPHER_ENGINE";
  // "portable", "doubleshift" or "avx512".
  static const char* EngineName(Engine engine);
  static bool EngineAvailable(Engine engine);
  static Engine ActiveEngine();
  // The engine the first use picks: the one kEngineVariable names when this CPU runs it, else
  // the fastest of the engines this CPU runs, timed on a small buffer (a few tenths of a
  // millisecond in all). Does not change the active engine.
  static Engine DetectEngine();
  // For tests and benchmarks: runs every instance on the given engine. Returns false (and changes
  // nothing) when the CPU cannot run it.
  static bool SelectEngine(Engine engine);
  // For tests and benchmarks: whether the file operations may generate the keystream ahead on a
  // second thread (allowed from the start). The output is the same either way.
  static void AllowKeystreamAhead(bool allowed);

  CStreamCipher();
  ~CStreamCipher();
  CStreamCipher(const CStreamCipher&) = delete;
  CStreamCipher& operator=(const CStreamCipher&) = delete;

  void SetWordCount(int32_t count);
  int32_t WordCount() const { return wordCount_; }
  int32_t Mode() const { return mode_; }
  // Selects step variant 1, 2 or 3 (3 from construction on); other values are refused.
  bool SetMode(int32_t mode);
  bool HasKey() const { return state_ != nullptr; }

  // Builds state and initial state from the 8 key words; returns 32, the number of key bytes used.
  // Returns 0 and leaves no key unless the word count is 8 (key set-up and the keystream block
  // are defined for eight words only).
  int SetKey(const uint32_t* key);
  // Copies the initial state (8 words) out; nothing when no key is set.
  void GetInitialState(uint32_t* out) const;
  // Advances the given state by one step of the current mode: 8 words in mode 3, WordCount()
  // words (2..kMaxWordCount, otherwise nothing happens) in modes 1 and 2.
  void Step(uint32_t* state) const;

  // Enciphers length bytes from source to destination (which may be the same buffer). Steps after
  // every 16-byte block except the last one, so calls of 16 bytes or fewer leave the state as it
  // was. Reads no byte beyond source + length. Does nothing without a key.
  void CryptBuffer(const uint8_t* source, int32_t length, uint8_t* destination);
  // Enciphers from the input's position to its end through the work buffer; steps after every
  // block, also after a partial last one. Returns the number of bytes written. It stops early
  // when a read fails or a write comes up short (the stream's error flag then tells the caller)
  // or when the chunk observer asks it to.
  uint64_t CryptStream(std::FILE* input, std::FILE* output);
  // As CryptStream for exactly length bytes. When the input ends first it stops there and returns
  // what it wrote; it never waits for more.
  uint64_t CryptStreamLength(std::FILE* input, uint64_t length, std::FILE* output);
  // Called after every chunk the file operations write, with the bytes written so far in this
  // call (for progress). Returning false stops the operation there: it reads no further chunk
  // and returns what it wrote, with the state following the last block written. An empty
  // function stops the calls.
  using ChunkObserver = std::function<bool(uint64_t written)>;
  void SetChunkObserver(ChunkObserver observer) { chunkObserver_ = std::move(observer); }

  // Zeroes and releases both state arrays; unless keepCount is set the word count is forgotten.
  void Clear(bool keepCount);

  // The running state (8 words), null without a key.
  const uint32_t* State() const { return state_.get(); }

 private:
  bool StepWordCountValid() const;
  // XORs blocks * 16 bytes from source into destination, stepping after every block.
  void CryptBlocks(const uint8_t* source, uint8_t* destination, size_t blocks);
  // Enciphers count bytes of the work buffer in place, stepping after every (also partial) block.
  void CryptWorkBuffer(size_t count);
  // The two file operations: up to length bytes, chunk by chunk through the work buffer. When
  // more than one chunk is to come and the machine has a second core, the keystream is
  // generated ahead on it; output and final state are the same either way.
  uint64_t CryptChunks(std::FILE* input, uint64_t length, std::FILE* output);

  std::unique_ptr<uint32_t[]> state_;
  std::unique_ptr<uint32_t[]> initial_;
  int32_t wordCount_ = -1;
  int32_t mode_ = 3;
  uint32_t collectedBits_ = 0;
  std::unique_ptr<uint8_t[]> workBuffer_;  // made at the first file operation
  size_t workBufferUsed_ = 0;              // bytes of it that ever held data
  std::unique_ptr<CKeystreamAhead> ahead_;
  ChunkObserver chunkObserver_;  // made at the first stream long enough to use it
};

}  // namespace sorvane
