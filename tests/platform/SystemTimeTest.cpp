/*
 * Checks the 16-byte SYSTEMTIME layout and its round trip, the conversion from calendar seconds to
 * local time and back through a FakeClock, and conversion between UTF-8 and code page 932,
 * including characters it cannot hold.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/CodePage932.h"
#include "platform/SystemTime.h"
#include "tests/support/FakeClock.h"

namespace sorvane {
namespace {

TEST(SystemTime, StoresSixteenLittleEndianBytesInFieldOrder) {
  SYSTEMTIME st;
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDayOfWeek = 6;
  st.wDay = 12;
  st.wHour = 13;
  st.wMinute = 45;
  st.wSecond = 7;
  st.wMilliseconds = 999;
  uint8_t bytes[16];
  st.Store(bytes);
  // Each of the eight fields takes two bytes, low byte first: 2026 = 0x07EA gives EA 07, and 999 =
  // 0x03E7 gives E7 03.
  const uint8_t expected[16] = {0xEA, 0x07, 12, 0, 6, 0, 12, 0, 13, 0, 45, 0, 7, 0, 0xE7, 0x03};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 16));
  // Load reverses Store, so reading the bytes back gives the same value in every field.
  EXPECT_EQ(SYSTEMTIME::Load(bytes), st);
}

TEST(SystemTime, LocalTimeRoundTripsThroughCalendarSeconds) {
  test::FakeClock clock(2026, 3, 31, 23, 59, 58);
  const SYSTEMTIME st = clock.LocalNow();
  EXPECT_EQ(st.wYear, 2026);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 31);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  // Converting the local time back with TimeTFromSystemTime has to give exactly the clock's own
  // seconds.
  EXPECT_EQ(TimeTFromSystemTime(st), clock.Now());
}

TEST(CodePage932, ConvertsJapaneseBothWaysAndReplacesWhatItCannotHold) {
  const std::string ja = "自身のファイル暗号化用";
  const std::string sjis = Utf8ToCp932(ja);
  EXPECT_EQ(sjis.size(), 22u);  // eleven double-byte characters
  EXPECT_EQ(Cp932ToUtf8(sjis), ja);
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80"
                        "b"),
            "a?b");  // an emoji has no code page 932 form
  EXPECT_EQ(Cp932ToUtf8(std::string("a\x81", 2)), "a\xEF\xBF\xBD");  // cut double-byte character
}

}  // namespace
}  // namespace sorvane
