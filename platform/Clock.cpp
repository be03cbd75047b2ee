/*
 * System implementation of IClock, plus a global clock pointer that starts on it and that tests
 * can swap.
 */
#include "platform/Clock.h"

#include <time.h>

namespace sorvane {

std::time_t SystemClock::Now() const { return std::time(nullptr); }

SYSTEMTIME SystemClock::LocalNow() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds are cut down to whole milliseconds, so 123456789 ns gives 123.
  return SystemTimeFromTimeT(ts.tv_sec, static_cast<uint16_t>(ts.tv_nsec / 1000000));
}

uint32_t SystemClock::TickCount() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeping the low 32 bits makes the count wrap every 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms);
}

namespace {
SystemClock g_systemClock;
IClock* g_clock = &g_systemClock;
}  // namespace

IClock& CurrentClock() { return *g_clock; }

IClock* SetCurrentClock(IClock* clock) {
  IClock* previous = g_clock;
  // Passing null puts the system clock back.
  g_clock = clock ? clock : &g_systemClock;
  return previous;
}

}  // namespace sorvane
