#pragma once
// The 16-byte calendar time record stored in key files, slots and histories: eight unsigned
// 16-bit little-endian fields, local time. All fields zero means "no time set".

#include <cstdint>
#include <ctime>

namespace sorvane {

struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;

  static constexpr size_t kSize = 16;

  bool IsZero() const;
  void Store(uint8_t* out) const;             // writes kSize bytes
  static SYSTEMTIME Load(const uint8_t* in);  // reads kSize bytes
  bool operator==(const SYSTEMTIME& o) const;
  bool operator!=(const SYSTEMTIME& o) const { return !(*this == o); }
};
static_assert(sizeof(SYSTEMTIME) == SYSTEMTIME::kSize, "SYSTEMTIME is a 16-byte record");

// Local calendar time of a time_t (localtime_r), milliseconds 0.
SYSTEMTIME SystemTimeFromTimeT(std::time_t t, uint16_t milliseconds = 0);
// Calendar seconds of a local SYSTEMTIME (mktime with the daylight flag left to the C
// library); milliseconds ignored. Day of week is ignored and recomputed by mktime.
std::time_t TimeTFromSystemTime(const SYSTEMTIME& st);
// The calendar fields of st (no weekday or day of the year; daylight saving left to the library).
std::tm TmFromSystemTime(const SYSTEMTIME& st);
// A record with its day of week recomputed from year, month and day.
SYSTEMTIME Normalized(const SYSTEMTIME& st);

}  // namespace sorvane
