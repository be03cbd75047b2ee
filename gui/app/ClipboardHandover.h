#pragma once
// CClipboardHandover: the paths a file-manager command hands over on the clipboard. The command
// starts the program with a switch and puts the selected paths on the clipboard as plain text,
// separated by ","; the program takes that text, empties the clipboard and keeps every non-empty
// item, in order.
//
// Items are kept exactly as written (a name may begin or end with blanks); only one line break
// at the very end of the whole text ("\n" or "\r\n", which clipboard tools add) is dropped. A
// text longer than MaxTextLength characters is no path list from a file manager (even 1 MB of
// paths stays far below it) and is refused like a missing text, so an accidental copy of a huge
// text never turns into a request list.

#include <QString>
#include <filesystem>
#include <vector>

#include "texts/Catalogue.h"

class QClipboard;

namespace sorvane::gui {

class CClipboardHandover {
 public:
  // Result codes of the hand-over.
  enum Code : int { Read = 0, NoText = 1, ClipboardUnusable = 2 };
  static constexpr qsizetype MaxTextLength = 16 * 1024 * 1024;

  struct Result {
    int code = NoText;
    std::vector<std::filesystem::path> paths;
  };

  // Takes the paths from the application's clipboard (ClipboardUnusable when the process has no
  // QGuiApplication).
  static Result Take();
  // Takes the paths from the given clipboard; null counts as a clipboard that cannot be used.
  static Result Take(QClipboard* clipboard);
  // The message for a result code that is not Read: "Shell extension dll error." for NoText,
  // "Clip board API error." for ClipboardUnusable, "Unexpected circumstances error." otherwise.
  static TextId Message(int code);

 private:
  // The paths in a clipboard text (the rules above, without the length limit).
  static std::vector<std::filesystem::path> Split(QString text);
};

}  // namespace sorvane::gui
