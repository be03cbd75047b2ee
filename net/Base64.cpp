/*
 * Encodes bytes as standard Base64, three input bytes into four characters, with "=" fill for a
 * last group of one or two bytes. A variant breaks the output into 76-character lines, each ended
 * by CR LF.
 */
#include "net/Base64.h"

namespace sorvane {

std::string Base64Encode(const uint8_t* data, size_t size) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact output length: 5 bytes give (5+2)/3*4 = 8 characters.
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = size - i;
  // One leftover byte gives two characters and "=="; two give three characters and "=". For
  // example, "Ma" gives "TWE=".
  if (rest == 1) {
    const uint32_t v = uint32_t{data[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string Base64EncodeLines76(const std::string& bytes) {
  const std::string flat = Base64Encode(bytes);
  constexpr size_t kLine = 76;
  std::string out;
  // Room for one CR LF per full line: 152 characters make two full lines and four extra bytes.
  out.reserve(flat.size() + flat.size() / kLine * 2);
  size_t pos = 0;
  for (; pos + kLine <= flat.size(); pos += kLine) {
    out.append(flat, pos, kLine);
    out += "\r\n";
  }
  // The remainder, possibly empty, gets no line end, so empty input gives an empty string.
  out.append(flat, pos, std::string::npos);
  return out;
}

}  // namespace sorvane
