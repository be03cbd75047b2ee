/*
 * Reads the plain text from the clipboard, checks it, empties the clipboard and turns the text
 * into paths. Take() only makes sure a QGuiApplication exists before passing its clipboard on to
 * Take(QClipboard*), which does the work. Split cuts the text into paths, and Message maps a
 * failing code to a catalogue text.
 */
#include "gui/app/ClipboardHandover.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include "gui/common/UiText.h"

namespace sorvane::gui {

CClipboardHandover::Result CClipboardHandover::Take() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return Result{ClipboardUnusable, {}};
  }
  return Take(QGuiApplication::clipboard());
}

CClipboardHandover::Result CClipboardHandover::Take(QClipboard* clipboard) {
  if (clipboard == nullptr) return Result{ClipboardUnusable, {}};
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr || !data->hasText()) return Result{NoText, {}};
  QString text = data->text();
  // Both checks come before clear(), so a refused text stays on the clipboard.
  if (text.isEmpty() || text.size() > MaxTextLength) return Result{NoText, {}};
  clipboard->clear();
  return Result{Read, Split(std::move(text))};
}

// Example: "a, b,,c\r\n" loses the "\r\n" and gives "a", " b" and "c". Only one break is chopped,
// so "a\n\n" gives the single item "a\n".
std::vector<std::filesystem::path> CClipboardHandover::Split(QString text) {
  if (text.endsWith(QLatin1String("\r\n"))) {
    text.chop(2);
  } else if (text.endsWith(QLatin1Char('\n'))) {
    text.chop(1);
  }
  std::vector<std::filesystem::path> paths;
  // SkipEmptyParts drops nothing but zero-length items. An item made of blanks is kept, because
  // nothing is trimmed.
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    paths.push_back(PathOf(item));
  }
  return paths;
}

TextId CClipboardHandover::Message(int code) {
  switch (code) {
    case NoText:
      return TextId::ShellExtensionError;
    case ClipboardUnusable:
      return TextId::ClipboardError;
    default:
      return TextId::UnexpectedCircumstancesError;
  }
}

}  // namespace sorvane::gui
