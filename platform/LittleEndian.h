#pragma once
// Little-endian reading and writing of file records. Records are read and written whole
// through these helpers, never by casting a buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }
inline int64_t LoadI64(const uint8_t* p) { return static_cast<int64_t>(LoadU64(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreI32(uint8_t* p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }
inline void StoreI64(uint8_t* p, int64_t v) { StoreU64(p, static_cast<uint64_t>(v)); }

// Thrown by ByteReader when a record asks for more bytes than the buffer holds.
class RecordTooShort : public std::runtime_error {
 public:
  RecordTooShort() : std::runtime_error("record too short") {}
};

// Sequential reader over a byte range with a bounds check on every access.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  void Seek(size_t offset) {
    if (offset > size_) throw RecordTooShort();
    pos_ = offset;
  }
  const uint8_t* Take(size_t count) {
    if (count > Remaining()) throw RecordTooShort();
    const uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
  }
  uint16_t U16() { return LoadU16(Take(2)); }
  uint32_t U32() { return LoadU32(Take(4)); }
  uint64_t U64() { return LoadU64(Take(8)); }
  int32_t I32() { return LoadI32(Take(4)); }
  int64_t I64() { return LoadI64(Take(8)); }
  void Bytes(uint8_t* out, size_t count) { std::memcpy(out, Take(count), count); }
  // A zero-padded text field of fixed width: the bytes up to the first zero.
  std::string FixedText(size_t width) {
    const uint8_t* p = Take(width);
    size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Sequential writer that appends to a byte vector.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U16(uint16_t v) { Append(v, 2); }
  void U32(uint32_t v) { Append(v, 4); }
  void U64(uint64_t v) { Append(v, 8); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void Bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  // Writes text into a zero-padded field of fixed width; text longer than width - 1 is cut so
  // that the field always ends with a zero byte.
  void FixedText(const std::string& text, size_t width) {
    const size_t n = text.size() < width ? text.size() : width - 1;
    Bytes(reinterpret_cast<const uint8_t*>(text.data()), n);
    Zeros(width - n);
  }

 private:
  void Append(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

}  // namespace sorvane
