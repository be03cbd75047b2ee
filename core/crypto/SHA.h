#pragma once
// CSHA: SHA-512 (FIPS 180-2) behind IMessageDigest.

#include <cstddef>
#include <cstdint>

#include "core/crypto/MessageDigest.h"

namespace sorvane {

class CSHA : public IMessageDigest {
 public:
  static constexpr size_t kDigestSize = 64;
  static constexpr size_t kBlockSize = 128;
  static constexpr size_t kLengthFieldOffset = kBlockSize - 16;  // 128-bit length at bytes 112..127

  // Implementations of the block compression. Both give the same digest; Vector computes the
  // message schedule with SSE/AVX instructions and the rounds with BMI2 rotations, and is chosen
  // automatically when the CPU has AVX2 and BMI2.
  enum class Engine { Portable, Vector };
  static bool EngineAvailable(Engine engine);
  static Engine ActiveEngine();
  // For tests and benchmarks: every object uses the given engine. Returns false (and changes
  // nothing) when the CPU cannot run it.
  static bool SelectEngine(Engine engine);

  CSHA();
  ~CSHA() override;

  // Appends length bytes. A negative length raises std::runtime_error with the text
  // "FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!"; so does a null pointer
  // with a positive length. An empty call still counts as data added.
  void AddData(const uint8_t* data, int32_t length) override;
  // Pads, writes the 64-byte digest and resets. Raises std::runtime_error with the text
  // "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!" when no AddData
  // happened since the last reset.
  void FinalDigest(uint8_t* digest) override;
  void Reset() override;

  // Convenience: the digest of one buffer of any size.
  static void Digest(const uint8_t* data, size_t length, uint8_t* digest);

 protected:
  void Transform(const uint8_t* block) override;

 private:
  void Wipe();

  bool dataAdded_ = false;
  uint8_t block_[kBlockSize];
  uint64_t h_[8];
  uint64_t lengthLow_ = 0;   // message length in bits, low 64 bits
  uint64_t lengthHigh_ = 0;  // and high 64 bits
};

}  // namespace sorvane
