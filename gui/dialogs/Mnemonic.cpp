/*
 * Escapes the text's ampersands, then marks the first occurrence of key, ignoring case, or else
 * appends the key in brackets.
 */
#include "gui/dialogs/Mnemonic.h"

namespace sorvane::gui {

QString WithMnemonic(const QString& text, QChar key) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  const qsizetype at = escaped.indexOf(key, 0, Qt::CaseInsensitive);
  if (at >= 0 && (at == 0 || escaped[at - 1] != QLatin1Char('&'))) {
    return escaped.insert(at, QLatin1Char('&'));
  }
  return escaped + QStringLiteral("(&") + key.toUpper() + QLatin1Char(')');
}

}  // namespace sorvane::gui
