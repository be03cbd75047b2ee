#pragma once
// Local time and the millisecond tick count come through this interface so that tests can
// set them; nothing in the program reads the system clock directly.

#include <cstdint>
#include <ctime>

#include "platform/SystemTime.h"

namespace sorvane {

class IClock {
 public:
  virtual ~IClock() = default;
  // Calendar seconds (time_t) now.
  virtual std::time_t Now() const = 0;
  // Local calendar time now, with milliseconds.
  virtual SYSTEMTIME LocalNow() const = 0;
  // Milliseconds of a monotonic clock (wraps like a 32-bit tick count).
  virtual uint32_t TickCount() const = 0;
};

class SystemClock : public IClock {
 public:
  std::time_t Now() const override;
  SYSTEMTIME LocalNow() const override;
  uint32_t TickCount() const override;
};

// The clock the program uses; tests may replace it (the previous one is returned).
IClock& CurrentClock();
IClock* SetCurrentClock(IClock* clock);

}  // namespace sorvane
