#pragma once
// CIdleSource: the time of the user's last input, for the idle re-encryption. An event filter on
// the application records every key press, mouse press, move and wheel turn and touch in any of
// the program's windows; in an X11 session with the screen-saver extension, input in other
// programs counts too (the session's idle time, read when asked).

#include <QObject>
#include <ctime>
#include <memory>

#include "gui/platform/X11SessionIdle.h"

namespace sorvane::gui {

class CIdleSource : public QObject {
  Q_OBJECT

 public:
  // Installs the filter on the application; the last input starts as now.
  explicit CIdleSource(QObject* parent = nullptr);
  ~CIdleSource() override;
  CIdleSource(const CIdleSource&) = delete;
  CIdleSource& operator=(const CIdleSource&) = delete;

  // Calendar seconds of the program's clock (CurrentClock().Now()) at the last input: the later
  // of the last input the program saw and the session's last input where it can be told.
  std::time_t LastInput() const;
  // The session's idle time is taken into account.
  bool SeesSessionInput() const { return session_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::time_t lastInput_;
  std::unique_ptr<CX11SessionIdle> session_;
};

}  // namespace sorvane::gui
