/*
 * Installs FakeClock as the current clock for its lifetime and restores the previous clock
 * afterwards. SetLocal turns a local calendar time into the clock's time_t through the platform
 * conversion.
 */
#include "tests/support/FakeClock.h"

namespace sorvane::test {

FakeClock::FakeClock(int year, int month, int day, int hour, int minute, int second) {
  // The time is set before the clock is installed, so no reader of the current clock ever sees the
  // zero default.
  SetLocal(year, month, day, hour, minute, second);
  previous_ = SetCurrentClock(this);
}

FakeClock::~FakeClock() { SetCurrentClock(previous_); }

void FakeClock::SetLocal(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDay = static_cast<uint16_t>(day);
  st.wHour = static_cast<uint16_t>(hour);
  st.wMinute = static_cast<uint16_t>(minute);
  st.wSecond = static_cast<uint16_t>(second);
  now_ = TimeTFromSystemTime(st);
}

}  // namespace sorvane::test
