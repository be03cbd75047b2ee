/*
 * Forwards each message to the wrapped interface after running the hook, keeping the text of every
 * warning or error for Last.
 */
#include "core/container/MessageTrail.h"

namespace sorvane {

void CMessageTrail::ShowMessage(const std::string& text, MessageKind kind) {
  Before();
  Remember(text, kind);
  inner_.ShowMessage(text, kind);
}

bool CMessageTrail::ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                                         MessageKind kind) {
  Before();
  Remember(text, kind);
  return inner_.ShowMessageWithCheck(text, checkLabel, kind);
}

void CMessageTrail::Remember(const std::string& text, MessageKind kind) {
  // Other kinds leave the last warning or error as it was.
  if (kind == MessageKind::Warning || kind == MessageKind::Error) last_ = text;
}

}  // namespace sorvane
