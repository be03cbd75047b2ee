/*
 * Converts between the 16-byte time record and C time. Store and Load lay the eight fields out as
 * consecutive little-endian 16-bit values in declaration order. The conversions go through
 * localtime_r and mktime, so their results depend on the local time zone. Normalized runs both
 * directions to recompute the weekday and carry out-of-range fields.
 */
#include "platform/SystemTime.h"

#include "platform/LittleEndian.h"

namespace sorvane {

// Every field, including day of week and milliseconds, must be zero.
bool SYSTEMTIME::IsZero() const {
  return wYear == 0 && wMonth == 0 && wDayOfWeek == 0 && wDay == 0 && wHour == 0 && wMinute == 0 &&
         wSecond == 0 && wMilliseconds == 0;
}

void SYSTEMTIME::Store(uint8_t* out) const {
  const uint16_t fields[8] = {wYear, wMonth,  wDayOfWeek, wDay,
                              wHour, wMinute, wSecond,    wMilliseconds};
  // Field i takes bytes 2i and 2i+1, so a year value of 513 (0x0201) is stored as 0x01 then 0x02.
  for (int i = 0; i < 8; ++i) StoreU16(out + 2 * i, fields[i]);
}

SYSTEMTIME SYSTEMTIME::Load(const uint8_t* in) {
  SYSTEMTIME st;
  st.wYear = LoadU16(in);
  st.wMonth = LoadU16(in + 2);
  st.wDayOfWeek = LoadU16(in + 4);
  st.wDay = LoadU16(in + 6);
  st.wHour = LoadU16(in + 8);
  st.wMinute = LoadU16(in + 10);
  st.wSecond = LoadU16(in + 12);
  st.wMilliseconds = LoadU16(in + 14);
  return st;
}

bool SYSTEMTIME::operator==(const SYSTEMTIME& o) const {
  return wYear == o.wYear && wMonth == o.wMonth && wDayOfWeek == o.wDayOfWeek && wDay == o.wDay &&
         wHour == o.wHour && wMinute == o.wMinute && wSecond == o.wSecond &&
         wMilliseconds == o.wMilliseconds;
}

SYSTEMTIME SystemTimeFromTimeT(std::time_t t, uint16_t milliseconds) {
  std::tm tm{};
  localtime_r(&t, &tm);
  SYSTEMTIME st;
  // tm_year counts from 1900 and tm_mon from zero, so both are shifted back to calendar form.
  st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.wDay = static_cast<uint16_t>(tm.tm_mday);
  st.wHour = static_cast<uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<uint16_t>(tm.tm_min);
  st.wSecond = static_cast<uint16_t>(tm.tm_sec);
  st.wMilliseconds = milliseconds;
  return st;
}

std::tm TmFromSystemTime(const SYSTEMTIME& st) {
  std::tm tm{};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  // -1 lets mktime decide whether daylight saving applies at that local time.
  tm.tm_isdst = -1;
  return tm;
}

std::time_t TimeTFromSystemTime(const SYSTEMTIME& st) {
  std::tm tm = TmFromSystemTime(st);
  // mktime also carries fields out of range, so day 32 of month 1 becomes the first of month 2. It
  // returns -1 for a time it cannot represent.
  return std::mktime(&tm);
}

SYSTEMTIME Normalized(const SYSTEMTIME& st) {
  // Milliseconds pass through unchanged because mktime ignores them; a second of 60 rolls into the
  // next minute.
  return SystemTimeFromTimeT(TimeTFromSystemTime(st), st.wMilliseconds);
}

}  // namespace sorvane
