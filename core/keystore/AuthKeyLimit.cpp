/*
 * Builds auth key expiry times. Each path ends in EndOfDay, which lets mktime normalise the date
 * and pins the time to 23:59:59.
 */
#include "core/keystore/AuthKeyLimit.h"

namespace sorvane {

SYSTEMTIME EndOfDay(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 59;
  // tm_isdst -1 lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  SYSTEMTIME st = SystemTimeFromTimeT(std::mktime(&tm));
  // A daylight-saving shift must not move the last moment of the day.
  st.wHour = 23;
  st.wMinute = 59;
  st.wSecond = 59;
  st.wMilliseconds = 0;
  return st;
}

SYSTEMTIME PresetExpiry(ExpiryPreset preset, std::time_t now) {
  const SYSTEMTIME today = SystemTimeFromTimeT(now);
  const int y = today.wYear, m = today.wMonth, d = today.wDay;
  switch (preset) {
    case ExpiryPreset::OneMonth:
      return EndOfDay(y, m + 1, d);
    case ExpiryPreset::OneYear:
      return EndOfDay(y + 1, m, d);
    case ExpiryPreset::EndOfYear:
      return EndOfDay(y, 12, 31);
    case ExpiryPreset::EndOfFiscalYear:
      // April to December belong to the fiscal year ending next March: in May 2024 the expiry is
      // 31 March 2025, and in March 2024 it is 31 March 2024.
      return m > 3 ? EndOfDay(y + 1, 3, 31) : EndOfDay(y, 3, 31);
  }
  return SYSTEMTIME();
}

std::optional<SYSTEMTIME> DirectExpiry(int year, int month, int day, std::time_t now) {
  const SYSTEMTIME expiry = EndOfDay(year, month, day);
  const SYSTEMTIME today = SystemTimeFromTimeT(now);
  // Orders calendar dates: months under 13 and days under 32 keep the fields apart, e.g.
  // 2025-03-31 gives (2025 × 13 + 3) × 32 + 31 = 842527.
  const auto key = [](const SYSTEMTIME& st) { return (st.wYear * 13 + st.wMonth) * 32 + st.wDay; };
  if (key(expiry) < key(today)) return std::nullopt;
  return expiry;
}

std::optional<SYSTEMTIME> ExpiryOfChoice(const ExpiryChoice& choice, std::time_t now) {
  switch (choice.kind) {
    case ExpiryChoice::Kind::None:
      return SYSTEMTIME();
    case ExpiryChoice::Kind::Preset:
      return PresetExpiry(choice.preset, now);
    case ExpiryChoice::Kind::Date:
      return DirectExpiry(choice.year, choice.month, choice.day, now);
  }
  return SYSTEMTIME();
}

}  // namespace sorvane
