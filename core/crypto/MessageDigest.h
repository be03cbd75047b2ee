#pragma once
// IMessageDigest: a message digest fed in pieces.

#include <cstdint>

namespace sorvane {

class IMessageDigest {
 public:
  virtual ~IMessageDigest() = default;
  // Appends length bytes; a negative length raises std::runtime_error.
  virtual void AddData(const uint8_t* data, int32_t length) = 0;
  // Pads, writes the digest and resets; raises std::runtime_error when no data was added.
  virtual void FinalDigest(uint8_t* digest) = 0;
  virtual void Reset() = 0;

 protected:
  virtual void Transform(const uint8_t* block) = 0;
};

}  // namespace sorvane
