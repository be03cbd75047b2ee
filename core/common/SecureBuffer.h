#pragma once
// A byte buffer for secrets (private keys, session keys, cipher state): its contents are
// wiped before the memory is released or reused.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvane {

// Overwrites size bytes in a way the compiler may not elide.
void SecureWipe(void* data, size_t size);

class SecureBuffer {
 public:
  SecureBuffer() = default;
  explicit SecureBuffer(size_t size) : bytes_(size, 0) {}
  SecureBuffer(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
  ~SecureBuffer() { Wipe(); }
  SecureBuffer(const SecureBuffer& other) : bytes_(other.bytes_) {}
  SecureBuffer& operator=(const SecureBuffer& other) {
    if (this != &other) {
      Wipe();
      bytes_ = other.bytes_;
    }
    return *this;
  }
  SecureBuffer(SecureBuffer&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
  }
  SecureBuffer& operator=(SecureBuffer&& other) noexcept {
    if (this != &other) {
      Wipe();
      bytes_ = std::move(other.bytes_);
      other.bytes_.clear();
    }
    return *this;
  }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  const uint8_t& operator[](size_t i) const { return bytes_[i]; }
  // Resizing wipes first so that no copy of the old contents is left behind by reallocation.
  void Resize(size_t size);
  void Assign(const uint8_t* data, size_t size);
  void Wipe();

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace sorvane
