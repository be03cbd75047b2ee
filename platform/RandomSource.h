#pragma once
// Randomness comes through this interface: the operating system's generator in the program,
// a fixed sequence where a test needs one.

#include <cstddef>
#include <cstdint>

namespace sorvane {

class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  virtual void Fill(uint8_t* out, size_t size) = 0;
  uint32_t NextU32();
};

// getrandom(2); aborts the operation with std::runtime_error if the kernel refuses.
class SystemRandom : public IRandomSource {
 public:
  void Fill(uint8_t* out, size_t size) override;
};

IRandomSource& CurrentRandom();
IRandomSource* SetCurrentRandom(IRandomSource* source);

}  // namespace sorvane
