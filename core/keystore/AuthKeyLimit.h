#pragma once
// The expiry of an auth key: the last valid moment, a local date at 23:59:59 (milliseconds
// 0); an all-zero SYSTEMTIME means no expiry. The expiry dialog offers "no expiry", four
// fixed periods, or a date of the user's choice; these functions turn that choice into the
// expiry.

#include <ctime>
#include <optional>

#include "platform/SystemTime.h"

namespace sorvane {

enum class ExpiryPreset {
  OneMonth,         // AuthLimitOneMonth: the same day next month
  OneYear,          // AuthLimitOneYear: the same day next year
  EndOfYear,        // AuthLimitEndOfYear: 31 December of this year
  EndOfFiscalYear,  // AuthLimitEndOfFiscalYear: 31 March of this fiscal year (April to March)
};

// What the expiry dialog returns.
struct ExpiryChoice {
  enum class Kind { None, Preset, Date };
  Kind kind = Kind::None;
  ExpiryPreset preset = ExpiryPreset::OneMonth;  // with Kind::Preset
  int year = 0, month = 0, day = 0;              // with Kind::Date (local calendar date)

  static ExpiryChoice NoExpiry() { return ExpiryChoice(); }
  static ExpiryChoice FromPreset(ExpiryPreset p) {
    ExpiryChoice c;
    c.kind = Kind::Preset;
    c.preset = p;
    return c;
  }
  static ExpiryChoice FromDate(int y, int m, int d) {
    ExpiryChoice c;
    c.kind = Kind::Date;
    c.year = y;
    c.month = m;
    c.day = d;
    return c;
  }
};

// The expiry of a preset chosen at local time now. Dates are normalised as a calendar does:
// month 13 is January of the next year, and a day beyond the month's end runs into the next
// month (31 January + one month = 3 March, or 2 March in a leap year).
SYSTEMTIME PresetExpiry(ExpiryPreset preset, std::time_t now);

// The expiry of a date entered directly, at 23:59:59 of that (normalised) date; nullopt when
// the date lies before today (the dialog then says AuthLimitInPast and
// stays open). Today itself is accepted.
std::optional<SYSTEMTIME> DirectExpiry(int year, int month, int day, std::time_t now);

// The expiry of a choice; nullopt only for a direct date before today. Kind::None gives the
// all-zero record.
std::optional<SYSTEMTIME> ExpiryOfChoice(const ExpiryChoice& choice, std::time_t now);

// A local date at 23:59:59 with normalisation (month and day may run over).
SYSTEMTIME EndOfDay(int year, int month, int day);

}  // namespace sorvane
