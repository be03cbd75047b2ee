/*
 * Reads the session's idle time through the X screen-saver extension. Open checks for Qt's xcb
 * platform, takes Qt's Xlib display, checks the extension and allocates one info block, then keeps
 * both in a Connection. IdleSeconds fills that same block on each query.
 */
#include "gui/platform/X11SessionIdle.h"

#include <QGuiApplication>

// After the Qt headers: Xlib's macros would otherwise clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace sorvane::gui {

struct CX11SessionIdle::Connection {
  Display* display;
  XScreenSaverInfo* info;
};

std::unique_ptr<CX11SessionIdle> CX11SessionIdle::Open() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  int eventBase = 0;
  int errorBase = 0;
  if (display == nullptr || !XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
    return nullptr;
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return nullptr;
  return std::unique_ptr<CX11SessionIdle>(
      new CX11SessionIdle(std::make_unique<Connection>(Connection{display, info})));
}

CX11SessionIdle::CX11SessionIdle(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

// Only the info block is freed; the display is Qt's own and stays open.
CX11SessionIdle::~CX11SessionIdle() { XFree(connection_->info); }

long CX11SessionIdle::IdleSeconds() {
  if (!XScreenSaverQueryInfo(connection_->display, DefaultRootWindow(connection_->display),
                             connection_->info)) {
    return -1;
  }
  // The server gives milliseconds and integer division truncates: 61999 ms gives 61.
  return static_cast<long>(connection_->info->idle / 1000);
}

}  // namespace sorvane::gui
