/*
 * Encodes byte by byte, so each byte of a multibyte UTF-8 or CP932 character becomes its own %XX.
 */
#include "net/UrlEncode.h"

namespace sorvane {
namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three output bytes per input byte is the worst case, when every byte is escaped.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c)) {
      out += ch;
    } else if (IsWhiteSpace(c)) {
      // Tabs and line breaks also become "+", like a space.
      out += '+';
    } else {
      out += '%';
      // The high nibble comes first; "@" (0x40) gives "%40", and byte 0xE3 gives "%E3".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace sorvane
