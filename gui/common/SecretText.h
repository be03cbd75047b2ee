#pragma once
// Passwords typed into a window. Qt keeps a field's text in shared strings; these helpers move
// it out into the core's wiped-on-release buffer and overwrite every copy they make on the way.

#include <QByteArray>
#include <QString>

#include "core/common/SecureBuffer.h"

class QLineEdit;

namespace sorvane::gui {

// Overwrites the characters of text (which must not share its data) and empties it.
void WipeQString(QString& text);
void WipeQByteArray(QByteArray& bytes);

// The field's text as UTF-8 in a buffer; the field is left empty.
SecureBuffer TakeSecretText(QLineEdit& field);

}  // namespace sorvane::gui
