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

}  // namespace tarn
