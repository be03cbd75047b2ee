#pragma once
// Base64 with the standard alphabet and "=" fill.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvane {

// One unbroken line.
std::string Base64Encode(const uint8_t* data, size_t size);
inline std::string Base64Encode(const std::string& bytes) {
  return Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Carriage return and line feed after every complete line of 76 output characters (also after
// a last line that is exactly 76 characters long); a shorter last line has none.
std::string Base64EncodeLines76(const std::string& bytes);

}  // namespace sorvane
