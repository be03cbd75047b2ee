#pragma once
// An append-only sequence of bits, most significant bit of each value first, as QR data
// streams are laid out.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sorvane {

class CBitBuffer {
 public:
  size_t BitCount() const { return bits_.size(); }
  bool Bit(size_t index) const { return bits_[index] != 0; }

  // Appends the low `count` bits of value (0 to 31), most significant first.
  void Append(uint32_t value, int count) {
    if (count < 0 || count > 31 || (count < 31 && (value >> count) != 0)) {
      throw std::invalid_argument("value does not fit the bit count");
    }
    for (int i = count - 1; i >= 0; --i) bits_.push_back(static_cast<uint8_t>((value >> i) & 1u));
  }

  // The bits packed into bytes, the last byte filled with zero bits.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) out[i / 8] = static_cast<uint8_t>(out[i / 8] | (0x80u >> (i % 8)));
    }
    return out;
  }

 private:
  std::vector<uint8_t> bits_;  // one bit per element: simple and plenty fast for 3706 codewords
};

}  // namespace sorvane
