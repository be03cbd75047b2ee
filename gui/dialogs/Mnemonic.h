#pragma once
// Keyboard mnemonics for catalogue texts. The catalogue holds the plain label ("ZQF Files keep",
// "ZQFファイルを残す"); a dialog picks one key per control, the same in both languages, and
// marks it the way the catalogue's own menu texts do: the letter itself when the text holds it
// ("ZQF Files &keep"), else the key in brackets after the text ("ZQFファイルを残す(&K)").

#include <QChar>
#include <QString>

namespace sorvane::gui {

// text with its own '&' characters doubled (shown as they are) and key marked as the mnemonic.
QString WithMnemonic(const QString& text, QChar key);

}  // namespace sorvane::gui
