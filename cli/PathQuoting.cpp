/*
 * Makes a path printable on one terminal line. A name that is valid UTF-8 without control
 * characters comes back unchanged. Any other name is written in the $'...' form, with escapes for
 * invalid bytes and control characters. NeedsQuoting and QuotedPath both step through the bytes
 * with Utf8Sequence, so they agree on what is invalid.
 */
#include "cli/PathQuoting.h"

#include <cstdint>
#include <cstdio>

namespace sorvane::cli {
namespace {

// Length of the valid UTF-8 sequence at text[i] (1 to 4) and its code point; 0 when the bytes
// there are not one (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF
// or cut short).
size_t Utf8Sequence(const std::string& text, size_t i, uint32_t& codePoint) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    codePoint = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    codePoint = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  // Example: C3 A9 gives length 2 and code point (0x03 << 6) | 0x29 = 0xE9. The overlong C0 80
  // decodes to 0, which is below its minimum of 0x80, so it gives 0.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
  return length;
}

bool IsControl(uint32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

bool NeedsQuoting(const std::string& text) {
  // A name that itself begins with $' is quoted too, so printed output starting that way is always
  // the quoted form.
  if (text.compare(0, 2, "$'") == 0) return true;
  for (size_t i = 0; i < text.size();) {
    uint32_t codePoint = 0;
    const size_t length = Utf8Sequence(text, i, codePoint);
    if (length == 0 || IsControl(codePoint)) return true;
    i += length;
  }
  return false;
}

std::string Hex(const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string QuotedPath(const std::string& bytes) {
  if (!NeedsQuoting(bytes)) return bytes;
  std::string quoted = "$'";
  for (size_t i = 0; i < bytes.size();) {
    uint32_t codePoint = 0;
    const size_t length = Utf8Sequence(bytes, i, codePoint);
    // An invalid byte such as a lone 0xFF becomes \xFF, and decoding resumes at the next byte.
    if (length == 0) {
      quoted += Hex("\\x%02X", static_cast<uint8_t>(bytes[i]));
      ++i;
      continue;
    }
    switch (codePoint) {
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\a':
        quoted += "\\a";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case 0x1B:
        quoted += "\\e";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\v':
        quoted += "\\v";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\'':
        quoted += "\\'";
        break;
      default:
        if (codePoint < 0x80 && IsControl(codePoint)) {
          quoted += Hex("\\x%02X", codePoint);
        } else if (IsControl(codePoint)) {
          quoted += Hex("\\u%04X", codePoint);
        } else {
          quoted.append(bytes, i, length);
        }
    }
    i += length;
  }
  quoted += '\'';
  return quoted;
}

std::string QuotedPath(const std::filesystem::path& path) { return QuotedPath(path.string()); }

}  // namespace sorvane::cli
