/*
 * Parses known-answer vector files line by line into VectorCase records of named text fields, and
 * converts a field's text into bytes, 32-bit words or numbers only when asked. ReadVectorFile
 * trims each line and starts a new case at the first field after the start of the file, a blank
 * line or a group line; the case is tagged with the current group and with the "file:line" of that
 * first field. Every conversion error goes through Fail, which prefixes that location. CasesOf
 * then picks out one group's cases.
 */
#include "tests/support/VectorFile.h"

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace sorvane::test {

std::string HexText(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first: the byte 0xA7 becomes "a7".
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}
namespace {

// Strips leading and trailing whitespace; a line of only spaces becomes "".
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Accepts digits of either case. The -1 result is what every caller treats as "not hex".
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::string& VectorCase::Text(const std::string& name) const {
  const auto found = fields_.find(name);
  // Fail never returns, so found is never dereferenced at end().
  if (found == fields_.end()) Fail(name, "missing");
  return found->second;
}

std::vector<uint8_t> VectorCase::Bytes(const std::string& name) const {
  std::string digits;
  // Only spaces are dropped, so a tab inside the value fails as not hex. An empty field gives an
  // empty vector.
  for (char c : Text(name))
    if (c != ' ') digits += c;
  if (digits.size() % 2 != 0) Fail(name, "odd number of hex digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) Fail(name, "not hex");
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::vector<uint32_t> VectorCase::Words(const std::string& name) const {
  std::vector<uint32_t> words;
  const std::string& text = Text(name);
  size_t at = 0;
  // Splits on single spaces; the empty pieces left by leading or doubled spaces are skipped. The
  // 8-digit cap keeps each word within 32 bits, so "ffffffff" gives 0xFFFFFFFF.
  while (at < text.size()) {
    const size_t end = text.find(' ', at);
    const std::string word =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (word.empty()) continue;
    if (word.size() > 8) Fail(name, "word longer than 8 hex digits");
    uint32_t value = 0;
    for (char c : word) {
      if (HexDigit(c) < 0) Fail(name, "not hex");
      value = value * 16 + static_cast<uint32_t>(HexDigit(c));
    }
    words.push_back(value);
  }
  return words;
}

uint64_t VectorCase::Hex64(const std::string& name) const {
  const std::string& text = Text(name);
  // At most 16 digits fit in 64 bits. No "0x" prefix is accepted, because 'x' fails as not hex.
  if (text.empty() || text.size() > 16) Fail(name, "not a 64-bit hex number");
  uint64_t value = 0;
  for (char c : text) {
    if (HexDigit(c) < 0) Fail(name, "not hex");
    value = value * 16 + static_cast<uint64_t>(HexDigit(c));
  }
  return value;
}

uint64_t VectorCase::Number(const std::string& name) const {
  const std::string& text = Text(name);
  // The largest 19-digit value, 9999999999999999999, is below 2^64, so no value can overflow. Any
  // 20-digit value is rejected, even one that would fit.
  if (text.empty() || text.size() > 19) Fail(name, "not a decimal number");
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') Fail(name, "not a decimal number");
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

void VectorCase::Add(const std::string& name, const std::string& value, const std::string& where) {
  // emplace keeps the first value when the name already exists, and a false .second reports the
  // repeat within this case.
  if (!fields_.emplace(name, value).second)
    throw std::runtime_error(where + ": " + name + " given twice");
}

void VectorCase::Fail(const std::string& name, const std::string& problem) const {
  throw std::runtime_error(source_ + ": field " + name + ": " + problem);
}

std::vector<VectorCase> ReadVectorFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<VectorCase> cases;
  std::string group;
  bool open = false;  // the last case still takes fields
  std::string line;
  // Lines are counted from 1, so messages name each line as an editor numbers it.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file.filename().string() + ":" + std::to_string(number);
    const std::string text = Trim(line);
    if (text.empty()) {
      // A blank line closes the case, and the next field starts a new one.
      open = false;
    } else if (text[0] == '#') {
      // Comment lines do not close the case, so a comment may sit between the fields of one case.
      continue;
    } else if (text.front() == '[' && text.back() == ']') {
      // The group applies to cases started after this line, and the open case is closed so that
      // none spans two groups.
      group = Trim(text.substr(1, text.size() - 2));
      open = false;
    } else {
      const size_t equals = text.find('=');
      // Splits at the first '=', so the value may itself contain '=' or be empty, but the name may
      // not be empty.
      if (equals == std::string::npos || Trim(text.substr(0, equals)).empty())
        throw std::runtime_error(where + ": expected \"Name = value\"");
      if (!open) {
        cases.emplace_back(where, group);
        open = true;
      }
      cases.back().Add(Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)), where);
    }
  }
  // A file with no field at all throws, so an empty or comment-only file cannot pass as zero
  // cases.
  if (cases.empty()) throw std::runtime_error(file.string() + " holds no case");
  return cases;
}

std::vector<VectorCase> CasesOf(const std::vector<VectorCase>& cases, const std::string& group) {
  std::vector<VectorCase> selected;
  // Copies the matching cases, keeping file order.
  for (const VectorCase& c : cases)
    if (c.Group() == group) selected.push_back(c);
  if (selected.empty()) throw std::runtime_error("no case in group [" + group + "]");
  return selected;
}

}  // namespace sorvane::test
