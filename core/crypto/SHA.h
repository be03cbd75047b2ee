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

  CSHA();
  ~CSHA() override;
  void AddData(const uint8_t* data, int32_t length) override;
  void FinalDigest(uint8_t* digest) override;
  void Reset() override;

  // Convenience: the digest of one buffer.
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
