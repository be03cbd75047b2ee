#pragma once
// A clock that tests set; installs itself as the program's clock for its lifetime.

#include "platform/Clock.h"

namespace sorvane::test {

class FakeClock : public IClock {
 public:
  // Starts at the given local calendar time.
  explicit FakeClock(int year = 2026, int month = 1, int day = 15, int hour = 12, int minute = 0,
                     int second = 0);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  std::time_t Now() const override { return now_; }
  SYSTEMTIME LocalNow() const override { return SystemTimeFromTimeT(now_); }
  uint32_t TickCount() const override { return tick_; }

  void Set(std::time_t t) { now_ = t; }
  void SetLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  void Advance(std::time_t seconds) {
    now_ += seconds;
    tick_ += static_cast<uint32_t>(seconds * 1000);
  }

 private:
  std::time_t now_ = 0;
  uint32_t tick_ = 1000;
  IClock* previous_;
};

}  // namespace sorvane::test
