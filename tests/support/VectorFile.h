#pragma once
// Known-answer vectors kept in text files: "Name = value" lines, cases separated by blank
// lines, "[Group]" lines naming the group of the cases that follow, "#" lines as comments.
// Values are taken as written (hex bytes, hex words or decimal numbers, see the accessors).
// A malformed file or a missing field throws std::runtime_error naming the file and line, so
// a broken vector file fails the test that reads it instead of passing with fewer cases.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::test {

// Bytes as lower-case hex digits, two per byte (for failure messages and comparisons).
std::string HexText(const uint8_t* data, size_t size);

class VectorCase {
 public:
  VectorCase(std::string source, std::string group)
      : source_(std::move(source)), group_(std::move(group)) {}

  const std::string& Group() const { return group_; }
  // "file:line" of the case's first field, for failure messages.
  const std::string& Source() const { return source_; }
  bool Has(const std::string& name) const { return fields_.count(name) != 0; }

  const std::string& Text(const std::string& name) const;
  // Hex digits, two per byte; spaces between them are allowed.
  std::vector<uint8_t> Bytes(const std::string& name) const;
  // Space-separated hex 32-bit words.
  std::vector<uint32_t> Words(const std::string& name) const;
  // One hex number of up to 64 bits.
  uint64_t Hex64(const std::string& name) const;
  // A decimal number.
  uint64_t Number(const std::string& name) const;

  void Add(const std::string& name, const std::string& value, const std::string& where);

 private:
  [[noreturn]] void Fail(const std::string& name, const std::string& problem) const;

  std::string source_;
  std::string group_;
  std::map<std::string, std::string> fields_;
};

// All cases of the file, in file order; throws when the file cannot be read, a line is
// neither a field, a group, a comment nor blank, a field repeats within a case, or the file
// holds no case at all.
std::vector<VectorCase> ReadVectorFile(const std::filesystem::path& file);

// The cases of one group.
std::vector<VectorCase> CasesOf(const std::vector<VectorCase>& cases, const std::string& group);

}  // namespace sorvane::test
