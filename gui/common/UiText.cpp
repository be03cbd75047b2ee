/*
 * Converts between catalogue texts, UTF-8 strings, Qt strings and paths; paths go through their
 * native byte string, so their bytes survive a trip through a list item and back.
 */
#include "gui/common/UiText.h"

#include <QStringList>

namespace sorvane::gui {

QString Text(TextId id) { return QString::fromUtf8(Tr(id)); }

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString MenuText(TextId id) {
  const QString text = Text(id);
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  // A text with no tab is kept whole.
  return tab < 0 ? text : text.left(tab);
}

QString FileDialogFilter(const std::string& catalogueFilter) {
  const QStringList parts = FromUtf8(catalogueFilter).split(QLatin1Char('|'));
  QStringList filters;
  // Reads description and pattern pairs; an empty description (the trailing "||") or an unpaired
  // last part ends the list. For example "A|*.txt;*.*||" gives "A (*.txt *)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

QString PathText(const std::filesystem::path& path) { return FromUtf8(path.native()); }

// The text is encoded as UTF-8 before it becomes a path.
std::filesystem::path PathOf(const QString& text) { return PathFromBytes(text.toUtf8()); }

QByteArray PathBytes(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::filesystem::path PathFromBytes(const QByteArray& bytes) {
  return std::filesystem::path(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace sorvane::gui
