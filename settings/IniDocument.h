#pragma once
// An INI file held as its raw lines, so that it can be changed key by key and written back
// with every line it does not change exactly as it was: comments, blank lines, other sections,
// unknown keys, the order of everything and each line's own line ending.
//
// Texts are raw bytes (code page 932 in "Values.dat"); section and key names are compared
// without regard to ASCII case. Lead bytes of double-byte characters are honoured when looking
// for the closing ']' of a section header.
//
// Reading follows the usual profile rules: the first section of a name counts, and within it
// the first line of a key; names and values are trimmed of spaces and tabs; a value wrapped in
// double quotes loses the quotes.

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(const std::string& bytes);

  // The document's bytes.
  std::string Serialize() const;

  // The value of the key in the section, unquoted; nullopt when either is missing.
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;

  // Sets the value: the key's line is replaced in place when present (written with this key
  // spelling); otherwise the line is added after the section's last key (the section is
  // added at the end of the document when missing). The value is quoted when the quotes or
  // surrounding blanks would otherwise be lost on reading. It must not hold a line break.
  void Set(const std::string& section, const std::string& key, const std::string& value);

  // Removes every line of the key in the section; returns whether there was one.
  bool Remove(const std::string& section, const std::string& key);

 private:
  enum class LineKind { Other, Header, Key };
  struct Line {
    std::string text;  // without the line ending
    std::string eol;   // "\n", "\r\n", or for the last line "\r" or "" (no ending)
    // What the line is and, for headers and keys, its name in ASCII lower case: worked out once
    // when the text is set, so that lookups compare names without parsing every line again.
    LineKind kind = LineKind::Other;
    std::string name;
  };
  static Line MakeLine(std::string text, std::string eol);

  // Index of the first header line of the section, or npos.
  size_t FindSection(const std::string& section) const;
  // Index one past the section's last line (the next header or the end).
  size_t SectionEnd(size_t header) const;
  // Index of the key's first line in the section starting at header, or npos.
  size_t FindKey(size_t header, const std::string& key) const;
  std::string DefaultEol() const;
  // Gives a line that another line will follow a complete line ending (eol when it has none).
  static void EndLine(Line& line, const std::string& eol);

  std::vector<Line> lines_;
};

}  // namespace sorvane
