// Expiry presets and the direct date of the expiry dialog, on a clock the tests set.

#include <gtest/gtest.h>

#include "core/keystore/AuthKeyLimit.h"
#include "tests/support/FakeClock.h"

namespace sorvane {
namespace {

struct Ymd {
  int y, m, d;
};

// Every computed expiry is the last second of its day, 23:59:59.000, whatever time the clock
// shows.
void ExpectEndOfDay(const SYSTEMTIME& st, Ymd expected) {
  EXPECT_EQ(st.wYear, expected.y);
  EXPECT_EQ(st.wMonth, expected.m);
  EXPECT_EQ(st.wDay, expected.d);
  EXPECT_EQ(st.wHour, 23);
  EXPECT_EQ(st.wMinute, 59);
  EXPECT_EQ(st.wSecond, 59);
  EXPECT_EQ(st.wMilliseconds, 0);
}

// Overflowing days roll forward: 31 January plus one month is 31 February. In 2026 that is 31 − 28
// = 3 March, and in the leap year 2028 it is 31 − 29 = 2 March. Likewise 29 February 2028 plus one
// year is 1 March 2029.
TEST(ExpiryPresets, OnTheDatesThatDecideThem) {
  struct Case {
    Ymd today;
    ExpiryPreset preset;
    Ymd expiry;
  } cases[] = {
      // The fiscal year runs from April to March.
      {{2026, 1, 15}, ExpiryPreset::EndOfFiscalYear, {2026, 3, 31}},
      {{2026, 3, 31}, ExpiryPreset::EndOfFiscalYear, {2026, 3, 31}},
      {{2026, 4, 1}, ExpiryPreset::EndOfFiscalYear, {2027, 3, 31}},
      {{2026, 12, 31}, ExpiryPreset::EndOfFiscalYear, {2027, 3, 31}},
      {{2026, 1, 15}, ExpiryPreset::EndOfYear, {2026, 12, 31}},
      {{2026, 1, 15}, ExpiryPreset::OneMonth, {2026, 2, 15}},
      {{2026, 1, 15}, ExpiryPreset::OneYear, {2027, 1, 15}},
      // Month 13 is January of the next year.
      {{2026, 12, 15}, ExpiryPreset::OneMonth, {2027, 1, 15}},
      // A day beyond the month's end runs into the next month.
      {{2026, 1, 31}, ExpiryPreset::OneMonth, {2026, 3, 3}},
      {{2028, 1, 31}, ExpiryPreset::OneMonth, {2028, 3, 2}},
      {{2026, 3, 31}, ExpiryPreset::OneMonth, {2026, 5, 1}},
      {{2028, 2, 29}, ExpiryPreset::OneYear, {2029, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.today.y << "-" << c.today.m << "-" << c.today.d
                                    << " preset " << static_cast<int>(c.preset));
    // The clock reads 10:30, so the end-of-day check shows the time of day is replaced, not
    // carried over.
    test::FakeClock clock(c.today.y, c.today.m, c.today.d, 10, 30, 0);
    ExpectEndOfDay(PresetExpiry(c.preset, clock.Now()), c.expiry);
  }
}

TEST(ExpiryDirectDate, PastDatesAreRefusedTodayIsAccepted) {
  test::FakeClock clock(2026, 1, 15, 18, 0, 0);
  // The comparison is by date only: yesterday is refused, but today is accepted even at 18:00.
  EXPECT_FALSE(DirectExpiry(2026, 1, 14, clock.Now()).has_value());
  EXPECT_FALSE(DirectExpiry(2025, 12, 31, clock.Now()).has_value());
  const auto today = DirectExpiry(2026, 1, 15, clock.Now());
  ASSERT_TRUE(today.has_value());
  ExpectEndOfDay(*today, {2026, 1, 15});
  // Day 30 of February 2026 runs 30 − 28 = 2 days into March.
  const auto later = DirectExpiry(2026, 2, 30, clock.Now());  // normalised to 2 March
  ASSERT_TRUE(later.has_value());
  ExpectEndOfDay(*later, {2026, 3, 2});
}

TEST(ExpiryChoices, NoneIsAllZero) {
  test::FakeClock clock(2026, 1, 15);
  // "No expiry" is a valid choice whose time value is all zero. A past direct date gives no value
  // through ExpiryOfChoice just as through DirectExpiry.
  const auto none = ExpiryOfChoice(ExpiryChoice::NoExpiry(), clock.Now());
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->IsZero());
  const auto preset =
      ExpiryOfChoice(ExpiryChoice::FromPreset(ExpiryPreset::EndOfYear), clock.Now());
  ASSERT_TRUE(preset.has_value());
  ExpectEndOfDay(*preset, {2026, 12, 31});
  EXPECT_FALSE(ExpiryOfChoice(ExpiryChoice::FromDate(2026, 1, 1), clock.Now()).has_value());
}

}  // namespace
}  // namespace sorvane
