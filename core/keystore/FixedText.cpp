/*
 * Converts between UTF-8 text and zero-padded code page 932 record fields, cutting text only at
 * character boundaries.
 */
#include "core/keystore/FixedText.h"

#include <cstring>

#include "platform/CodePage932.h"

namespace sorvane {
namespace {

// Bytes in these ranges begin a two-byte character; every other byte counts as one.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

std::string Cp932Prefix(const std::string& cp932, size_t maxBytes) {
  size_t end = 0;
  while (end < cp932.size()) {
    const size_t width = IsLeadByte(static_cast<unsigned char>(cp932[end])) ? 2 : 1;
    // A character that would cross maxBytes ends the cut. With maxBytes 3 and a one-byte character
    // followed by two two-byte characters, end goes 1, then 3, then stops, keeping 3 bytes.
    if (end + width > maxBytes) break;
    end += width;
  }
  // A lone lead byte as the last byte pushes end one past the string, and this pulls it back.
  if (end > cp932.size()) end = cp932.size();
  return cp932.substr(0, end);
}

void StoreTextField(uint8_t* field, size_t width, const std::string& utf8) {
  const std::string bytes = Cp932Prefix(Utf8ToCp932(utf8), width);
  std::memset(field, 0, width);
  std::memcpy(field, bytes.data(), bytes.size());
}

std::string LoadTextField(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return Cp932ToUtf8(std::string(reinterpret_cast<const char*>(field), n));
}

size_t Cp932Length(const std::string& utf8) { return Utf8ToCp932(utf8).size(); }

std::string Cp932RoundTrip(const std::string& utf8) { return Cp932ToUtf8(Utf8ToCp932(utf8)); }

}  // namespace sorvane
