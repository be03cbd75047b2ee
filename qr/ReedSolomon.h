#pragma once
// Reed-Solomon error correction codewords for QR symbols: arithmetic in GF(256) with the
// field polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D), generator polynomial
// (x - a^0)(x - a^1)...(x - a^(n-1)) for n error correction codewords.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvane {

class CReedSolomon {
 public:
  // An encoder that makes ecCount error correction codewords per block (1 to 255).
  explicit CReedSolomon(int ecCount);

  int EcCount() const { return static_cast<int>(generator_.size()); }
  // The ecCount codewords for a block of data: the remainder of data(x) * x^ecCount divided
  // by the generator polynomial, highest power first.
  std::vector<uint8_t> Remainder(const uint8_t* data, size_t size) const;

  // Field arithmetic, exposed for tests.
  static uint8_t Multiply(uint8_t a, uint8_t b);
  static uint8_t Power(int exponent);  // a^exponent, a = 2

 private:
  // Coefficients of the generator below its leading 1, highest power first.
  std::vector<uint8_t> generator_;
};

}  // namespace sorvane
