/*
 * Tracks the latest user input by filtering every event the application dispatches and stamping
 * the clock on input events. When an X11 session idle reader could be opened, its idle time is
 * merged in each time LastInput is asked.
 */
#include "gui/platform/IdleSource.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

#include "platform/Clock.h"

namespace sorvane::gui {

CIdleSource::CIdleSource(QObject* parent)
    : QObject(parent), lastInput_(CurrentClock().Now()), session_(CX11SessionIdle::Open()) {
  qApp->installEventFilter(this);
}

CIdleSource::~CIdleSource() {
  // qApp may already be gone if this object outlives the application.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

std::time_t CIdleSource::LastInput() const {
  if (session_ != nullptr) {
    const long idle = session_->IdleSeconds();
    // Now minus idle is the session's last input: now 1000 and idle 30 give 970, and the later of
    // that and the own stamp wins; a negative idle is ignored.
    if (idle >= 0) return std::max(lastInput_, CurrentClock().Now() - idle);
  }
  return lastInput_;
}

bool CIdleSource::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
      lastInput_ = CurrentClock().Now();
      break;
    default:
      break;
  }
  // The filter only observes: returning the base result lets every event reach its target.
  return QObject::eventFilter(watched, event);
}

}  // namespace sorvane::gui
