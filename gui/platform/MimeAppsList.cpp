/*
 * Edits mimeapps.list text by lines: Split breaks it up and remembers whether it ended with a line
 * break, the helpers find the [Default Applications] section and its keys, and Join rebuilds the
 * text. AddDefaultApplications records in a MimeAppsChange exactly what it inserted, and
 * RemoveDefaultApplications uses that record to take out only those lines, the appended header and
 * the added line break.
 */
#include "gui/platform/MimeAppsList.h"

#include <algorithm>

namespace sorvane::gui {
namespace {

constexpr const char* kSection = "[Default Applications]";

struct Lines {
  std::vector<std::string> lines;
  bool finalLineEnd = false;
};

Lines Split(const std::string& text) {
  Lines split;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      split.lines.push_back(text.substr(start));
      return split;
    }
    split.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Reached only for empty text or a final line break: "a\n" gives [a] with finalLineEnd true, "a"
  // returns early with it false, and "" gives no lines and false.
  split.finalLineEnd = !text.empty();
  return split;
}

std::string Join(const Lines& split) {
  std::string text;
  for (size_t i = 0; i < split.lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += split.lines[i];
  }
  if (split.finalLineEnd && !split.lines.empty()) text += '\n';
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsHeader(const std::string& line) {
  const std::string trimmed = Trimmed(line);
  return !trimmed.empty() && trimmed.front() == '[';
}

// Index of the section's header, or lines.size().
size_t FindSection(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Trimmed(lines[i]) == kSection) return i;
  }
  return lines.size();
}

// One past the section's last line that is neither blank nor a header.
size_t SectionEnd(const std::vector<std::string>& lines, size_t header) {
  // Trailing blank lines stay after the end, so new lines go right below the last entry; with no
  // entries the end is the line below the header.
  size_t end = header + 1;
  for (size_t i = header + 1; i < lines.size() && !IsHeader(lines[i]); ++i) {
    if (!Trimmed(lines[i]).empty()) end = i + 1;
  }
  return end;
}

bool HasKey(const std::vector<std::string>& lines, size_t header, const std::string& key) {
  for (size_t i = header + 1; i < lines.size() && !IsHeader(lines[i]); ++i) {
    const size_t equals = lines[i].find('=');
    if (equals != std::string::npos && Trimmed(lines[i].substr(0, equals)) == key) return true;
  }
  return false;
}

}  // namespace

std::string AddDefaultApplications(const std::string& text,
                                   const std::vector<std::pair<std::string, std::string>>& defaults,
                                   MimeAppsChange* change) {
  *change = MimeAppsChange{};
  Lines split = Split(text);
  size_t header = FindSection(split.lines);
  // The appended header sits at the old line count, so header is already its index after the push.
  if (header == split.lines.size()) {
    change->addedLineEnd = !split.lines.empty() && !split.finalLineEnd;
    change->addedSection = true;
    split.lines.push_back(kSection);
  }
  size_t insertAt = SectionEnd(split.lines, header);
  for (const auto& [type, desktopId] : defaults) {
    // HasKey scans the whole section, lines added in this loop included, so a type repeated in
    // defaults is added once and a user's existing default is kept.
    if (HasKey(split.lines, header, type)) continue;
    const std::string line = type + "=" + desktopId;
    split.lines.insert(split.lines.begin() + static_cast<std::ptrdiff_t>(insertAt++), line);
    change->addedLines.push_back(line);
  }
  // With nothing added, the text comes back untouched and the change empty, even if the section
  // was missing, so no bare header is ever written.
  if (change->addedLines.empty()) {
    *change = MimeAppsChange{};
    return text;
  }
  // An appended header must end in a line break: "x=1" becomes "x=1\n[Default
  // Applications]\nt=d\n".
  if (change->addedSection || change->addedLineEnd) split.finalLineEnd = true;
  return Join(split);
}

std::string RemoveDefaultApplications(const std::string& text, const MimeAppsChange& change) {
  Lines split = Split(text);
  const size_t header = FindSection(split.lines);
  if (header == split.lines.size()) return text;
  for (const std::string& added : change.addedLines) {
    for (size_t i = header + 1; i < split.lines.size() && !IsHeader(split.lines[i]); ++i) {
      if (split.lines[i] == added) {
        split.lines.erase(split.lines.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  // Empty means no non-blank line in the section and also no blank line directly below the header.
  const bool sectionEmpty = SectionEnd(split.lines, header) == header + 1 &&
                            (header + 1 == split.lines.size() || IsHeader(split.lines[header + 1]));
  if (change.addedSection && sectionEmpty) {
    split.lines.erase(split.lines.begin() + static_cast<std::ptrdiff_t>(header));
    // In the example above, removing t=d and the header leaves [x=1] with header equal to the
    // size, so the break is dropped and "x=1" returns exactly.
    if (change.addedLineEnd && header == split.lines.size()) split.finalLineEnd = false;
  }
  return Join(split);
}

}  // namespace sorvane::gui
