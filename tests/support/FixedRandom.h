#pragma once
// A random source that gives the same bytes on every call: byte i of each Fill is
// seed + i (mod 256). Installs itself as the program's random source for its lifetime. Output
// that depends on randomness only through the program's random source becomes repeatable.

#include <cstddef>
#include <cstdint>

#include "platform/RandomSource.h"

namespace sorvane::test {

class FixedRandom : public IRandomSource {
 public:
  explicit FixedRandom(uint8_t seed = 0xA5);
  ~FixedRandom() override;
  FixedRandom(const FixedRandom&) = delete;
  FixedRandom& operator=(const FixedRandom&) = delete;

  void Fill(uint8_t* out, size_t size) override;

 private:
  uint8_t seed_;
  IRandomSource* previous_;
};

}  // namespace sorvane::test
