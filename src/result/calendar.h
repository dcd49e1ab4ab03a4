// Calendar arithmetic over day counts from 1970-01-01, in exact 128-bit integers, so that it
// covers the whole extended year range (far beyond what the standard library's calendar holds).
#pragma once

#include <cstdint>
#include <optional>

#include "result/temporal.h"

namespace tarn {

inline constexpr std::int64_t kMinExtendedYear = -999'999'999;
inline constexpr std::int64_t kMaxExtendedYear = 999'999'999;

bool is_leap_year(std::int64_t year);
// 28..31; REQUIRES: 1 <= month <= 12.
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month);

// The date when the year lies in the extended range and the month and day exist; else none.
std::optional<ExtendedDateValue> validate_extended_date(std::int64_t year, std::uint32_t month,
                                                        std::uint32_t day);
// The quotient rounded towards negative infinity. REQUIRES: b != 0.
__int128 floor_div(__int128 a, __int128 b);
// `value` as whole units (rounded down) and the rest in [0, unit). REQUIRES: unit > 0.
struct FloorSplit {
  __int128 quotient;
  __int128 remainder;
};
FloorSplit floor_split(__int128 value, __int128 unit);

// Day 0 is 1970-01-01, negative days lie before it. None outside the extended year range.
std::optional<ExtendedDateValue> civil_from_days(__int128 days);
// The inverse of civil_from_days; defined for any year, month 1..12 and day 1..31.
__int128 days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day);
inline __int128 days_from_civil(const ExtendedDateValue& date) {
  return days_from_civil(date.year, date.month, date.day);
}
inline __int128 days_from_civil(const CivilDate& date) {
  return days_from_civil(date.year, date.month, date.day);
}

// None when the result leaves the extended year range.
std::optional<ExtendedDateValue> add_days_to_extended_date(const ExtendedDateValue& date,
                                                           std::int64_t days);
// The day is clamped to the new month's length, never carried into the next month.
std::optional<ExtendedDateValue> add_months_to_extended_date(const ExtendedDateValue& date,
                                                             std::int64_t months);

// The ordinary date of a day count, or none outside kMinDateYear..kMaxDateYear.
std::optional<CivilDate> civil_date_from_days(__int128 days);
// Whether a year lies in the ordinary range that Date holds.
inline bool in_date_range(std::int64_t year) {
  return year >= kMinDateYear && year <= kMaxDateYear;
}

// ---- Week and ordinal dates, for any 64-bit year ------------------------------------------
// ISO day of the week of a day count: 1 Monday .. 7 Sunday.
std::uint32_t iso_weekday(__int128 days);
struct IsoWeekDate {
  std::int64_t week_year;  // the ISO week-numbering year (may differ from the calendar year)
  std::uint32_t week;      // 1..53
  std::uint32_t weekday;   // 1 Monday .. 7 Sunday
};
// REQUIRES: `days` is the day count of a date whose year fits in 64 bits.
IsoWeekDate iso_week_date(__int128 days);
// The day count of an ISO week date, or none when that week or weekday does not exist in the
// week-numbering year (week 0, week 53 of a 52-week year, weekday outside 1..7).
std::optional<__int128> days_from_iso_week_date(std::int64_t week_year, std::int64_t week,
                                                std::int64_t weekday);
// The day count of the n-th day of a year (1..365, or 366 in a leap year), or none.
std::optional<__int128> days_from_ordinal_date(std::int64_t year, std::int64_t ordinal_day);
// 1..366.
std::uint32_t ordinal_day(std::int64_t year, std::uint32_t month, std::uint32_t day);
// The calendar year of a day count. REQUIRES: the year fits in 64 bits.
std::int64_t year_of_days(__int128 days);

}  // namespace tarn
