#include "settings/IniDocument.h"

#include <algorithm>
#include <string_view>

namespace sorvane {
namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

// Lead byte of a code page 932 double-byte character.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The name of a section header line, or nullopt when the line is no header.
std::optional<std::string_view> HeaderName(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty() || t[0] != '[') return std::nullopt;
  for (size_t i = 1; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == ']') return Trim(t.substr(1, i - 1));
    if (IsCp932Lead(c)) ++i;  // skip the trail byte, which may look like ']'
  }
  return Trim(t.substr(1));  // no closing bracket: the rest names the section
}

// The key name of a key line, or nullopt for comments, blank lines and lines without '='.
// ('=' never occurs as a trail byte of a double-byte character.)
std::optional<std::string_view> KeyName(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

std::string ValueOf(std::string_view text) {
  std::string_view v = Trim(text.substr(text.find('=') + 1));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::string Quoted(const std::string& value) {
  const bool blankEdge = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quoteEdge = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  return (blankEdge || quoteEdge) ? "\"" + value + "\"" : value;
}

}  // namespace

IniDocument::Line IniDocument::MakeLine(std::string text, std::string eol) {
  Line line{std::move(text), std::move(eol), LineKind::Other, std::string()};
  if (auto header = HeaderName(line.text)) {
    line.kind = LineKind::Header;
    line.name = AsciiLower(*header);
  } else if (auto key = KeyName(line.text)) {
    line.kind = LineKind::Key;
    line.name = AsciiLower(*key);
  }
  return line;
}

IniDocument::IniDocument(const std::string& bytes) {
  lines_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t nl = bytes.find('\n', pos);
    if (nl == npos) {
      // A last line without a line feed may still end in a carriage return: that is its line
      // ending, not part of its text (a save that adds lines after it completes it).
      size_t end = bytes.size();
      if (end > pos && bytes[end - 1] == '\r') --end;
      lines_.push_back(MakeLine(bytes.substr(pos, end - pos), bytes.substr(end)));
      pos = bytes.size();
    } else {
      size_t end = nl;
      if (end > pos && bytes[end - 1] == '\r') --end;
      lines_.push_back(MakeLine(bytes.substr(pos, end - pos), bytes.substr(end, nl + 1 - end)));
      pos = nl + 1;
    }
  }
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

void IniDocument::EndLine(Line& line, const std::string& eol) {
  if (line.eol.empty()) {
    line.eol = eol;
  } else if (line.eol == "\r") {
    line.eol = "\r\n";
  }
}

std::string IniDocument::DefaultEol() const {
  for (const Line& line : lines_) {
    if (line.eol == "\r") return "\r\n";  // only the last line can end so
    if (!line.eol.empty()) return line.eol;
  }
  return "\n";
}

size_t IniDocument::FindSection(const std::string& section) const {
  const std::string wanted = AsciiLower(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Header && lines_[i].name == wanted) return i;
  }
  return npos;
}

size_t IniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != LineKind::Header) ++i;
  return i;
}

size_t IniDocument::FindKey(size_t header, const std::string& key) const {
  const std::string wanted = AsciiLower(key);
  for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != LineKind::Header; ++i) {
    if (lines_[i].kind == LineKind::Key && lines_[i].name == wanted) return i;
  }
  return npos;
}

std::optional<std::string> IniDocument::Get(const std::string& section,
                                            const std::string& key) const {
  const size_t header = FindSection(section);
  if (header == npos) return std::nullopt;
  const size_t at = FindKey(header, key);
  if (at == npos) return std::nullopt;
  return ValueOf(lines_[at].text);
}

void IniDocument::Set(const std::string& section, const std::string& key,
                      const std::string& value) {
  const std::string text = key + "=" + Quoted(value);
  const std::string eol = DefaultEol();
  size_t header = FindSection(section);
  if (header == npos) {
    if (!lines_.empty()) EndLine(lines_.back(), eol);
    lines_.push_back(MakeLine("[" + section + "]", eol));
    lines_.push_back(MakeLine(text, eol));
    return;
  }
  const size_t at = FindKey(header, key);
  if (at != npos) {
    lines_[at] = MakeLine(text, lines_[at].eol);
    return;
  }
  // After the section's last key line, so that trailing blank lines and comments stay between
  // this section and the next.
  size_t insertAt = header + 1;
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::Key) insertAt = i + 1;
  }
  EndLine(lines_[insertAt - 1], eol);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), MakeLine(text, eol));
}

bool IniDocument::Remove(const std::string& section, const std::string& key) {
  const size_t header = FindSection(section);
  if (header == npos) return false;
  // Every copy of the key goes: a second copy left behind would be read as its value next time.
  const std::string wanted = AsciiLower(key);
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1);
  const auto end = lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header));
  const auto kept = std::remove_if(first, end, [&wanted](const Line& line) {
    return line.kind == LineKind::Key && line.name == wanted;
  });
  if (kept == end) return false;
  lines_.erase(kept, end);
  return true;
}

}  // namespace sorvane
