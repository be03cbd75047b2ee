#include "qr/ReedSolomon.h"

#include <array>
#include <stdexcept>

namespace sorvane {
namespace {

struct FieldTables {
  std::array<uint8_t, 512> exp{};  // doubled so that exp[log a + log b] needs no reduction
  std::array<int, 256> log{};
  FieldTables() {
    unsigned value = 1;
    for (int i = 0; i < 255; ++i) {
      exp[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
      log[value] = i;
      value <<= 1;
      if (value & 0x100) value ^= 0x11D;
    }
    for (size_t i = 255; i < exp.size(); ++i) exp[i] = exp[i - 255];
  }
};

const FieldTables& Tables() {
  static const FieldTables tables;
  return tables;
}

}  // namespace

uint8_t CReedSolomon::Multiply(uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  const FieldTables& t = Tables();
  return t.exp[static_cast<size_t>(t.log[a] + t.log[b])];
}

uint8_t CReedSolomon::Power(int exponent) {
  int e = exponent % 255;
  if (e < 0) e += 255;
  return Tables().exp[static_cast<size_t>(e)];
}

CReedSolomon::CReedSolomon(int ecCount) {
  if (ecCount < 1 || ecCount > 255) throw std::invalid_argument("bad error correction count");
  // Build the product one factor (x - a^i) at a time; in GF(2^8) subtraction is addition.
  // poly holds all coefficients, highest power first, leading 1 included.
  std::vector<uint8_t> poly{1};
  for (int i = 0; i < ecCount; ++i) {
    const uint8_t root = Power(i);
    std::vector<uint8_t> next(poly.size() + 1, 0);
    for (size_t k = 0; k < poly.size(); ++k) {
      next[k] ^= poly[k];                      // times x
      next[k + 1] ^= Multiply(poly[k], root);  // times a^i
    }
    poly.swap(next);
  }
  generator_.assign(poly.begin() + 1, poly.end());
}

std::vector<uint8_t> CReedSolomon::Remainder(const uint8_t* data, size_t size) const {
  const size_t n = generator_.size();
  std::vector<uint8_t> rem(n, 0);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t factor = static_cast<uint8_t>(data[i] ^ rem[0]);
    for (size_t k = 0; k + 1 < n; ++k)
      rem[k] = static_cast<uint8_t>(rem[k + 1] ^ Multiply(generator_[k], factor));
    rem[n - 1] = Multiply(generator_[n - 1], factor);
  }
  return rem;
}

}  // namespace sorvane
