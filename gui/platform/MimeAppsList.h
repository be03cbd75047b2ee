#pragma once
// Default applications in the user's mimeapps.list: lines added to its
// "[Default Applications]" section, and taken out again, without disturbing any other line of
// the file. Pure text functions; the change made is recorded so that it can be undone exactly.

#include <string>
#include <utility>
#include <vector>

namespace sorvane::gui {

// What adding the defaults changed in the file's text.
struct MimeAppsChange {
  bool addedSection = false;  // the "[Default Applications]" header was appended
  bool addedLineEnd = false;  // a line break was put after the file's unfinished last line
  std::vector<std::string> addedLines;  // "type=desktop-id" lines, in the order added

  bool Empty() const { return !addedSection && !addedLineEnd && addedLines.empty(); }
};

// text with "type=desktopId" added under [Default Applications] for every type that has no
// default there yet (a default the user chose is kept); the section is appended when missing.
std::string AddDefaultApplications(const std::string& text,
                                   const std::vector<std::pair<std::string, std::string>>& defaults,
                                   MimeAppsChange* change);
// text without what change added: each added line once, inside the section; the header and the
// line break only when the section holds nothing else.
std::string RemoveDefaultApplications(const std::string& text, const MimeAppsChange& change);

}  // namespace sorvane::gui
