#include "gui/common/SecretText.h"

#include <QLineEdit>
#include <cstdint>

namespace sorvane::gui {

void WipeQString(QString& text) {
  if (!text.isEmpty()) {
    QChar* characters = text.data();  // detaches only when shared (then the copy is wiped)
    SecureWipe(characters, static_cast<size_t>(text.size()) * sizeof(QChar));
  }
  text.clear();
}

void WipeQByteArray(QByteArray& bytes) {
  if (!bytes.isEmpty()) SecureWipe(bytes.data(), static_cast<size_t>(bytes.size()));
  bytes.clear();
}

SecureBuffer TakeSecretText(QLineEdit& field) {
  QString text = field.text();
  // Once the field has let go of its text, ours is the only reference and is wiped in place.
  field.clear();
  QByteArray utf8 = text.toUtf8();
  WipeQString(text);
  SecureBuffer secret(reinterpret_cast<const uint8_t*>(utf8.constData()),
                      static_cast<size_t>(utf8.size()));
  WipeQByteArray(utf8);
  return secret;
}

}  // namespace sorvane::gui
