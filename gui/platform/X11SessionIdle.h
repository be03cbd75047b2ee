#pragma once
// CX11SessionIdle: the X screen-saver extension's idle time of the session, the time since the
// last input to any window of the display, not only to this program's windows. Kept apart from
// the Qt code because Xlib's macros (KeyPress, None, Bool) clash with Qt's names.

#include <memory>

namespace sorvane::gui {

class CX11SessionIdle {
 public:
  // Null unless the program runs on X11 (Qt platform "xcb") and the server has the extension.
  static std::unique_ptr<CX11SessionIdle> Open();
  ~CX11SessionIdle();
  CX11SessionIdle(const CX11SessionIdle&) = delete;
  CX11SessionIdle& operator=(const CX11SessionIdle&) = delete;

  // Whole seconds since the session's last input, or -1 when the server does not answer.
  long IdleSeconds();

 private:
  struct Connection;
  explicit CX11SessionIdle(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace sorvane::gui
