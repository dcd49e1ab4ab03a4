// Proleptic Gregorian calendar arithmetic on day counts from 1970-01-01, in 128-bit integers
// so that no year of the extended range can overflow an intermediate.
#include "result/calendar.h"

namespace tarn {

// C++ division truncates towards zero, so an inexact quotient of operands with different signs is
// one too high: -7 / 2 gives -3, lowered to -4, while -8 / 2 stays -4.
__int128 floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

FloorSplit floor_split(__int128 value, __int128 unit) {
  FloorSplit split{value / unit, value % unit};
  // The remainder takes the sign of `value`: -1 in units of 7 splits first into 0 and -1, then
  // becomes -1 and 6.
  if (split.remainder < 0) {
    split.remainder += unit;
    --split.quotient;
  }
  return split;
}

namespace {

struct YearMonthDay {
  __int128 year;
  std::uint32_t month;
  std::uint32_t day;
};

// Counts from 1 March of year 0, so that a leap day ends its year, in eras of 400 years or 146097
// days. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
YearMonthDay civil_from_days_unchecked(__int128 days) {
  const __int128 z = days + 719468;
  const __int128 era = floor_div(z, 146097);
  const __int128 doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on an era's last
  // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const __int128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const __int128 y = yoe + era * 400;
  const __int128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const __int128 mp = (5 * doy + 2) / 153;
  const auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so their calendar year is one later.
  return {month <= 2 ? y + 1 : y, month, day};
}

}  // namespace

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  static constexpr std::uint8_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  // The modulo keeps the index inside the table even for a month outside 1..12.
  return kLengths[(month - 1) % 12];
}

std::optional<ExtendedDateValue> validate_extended_date(std::int64_t year, std::uint32_t month,
                                                        std::uint32_t day) {
  if (year < kMinExtendedYear || year > kMaxExtendedYear) return std::nullopt;
  if (month < 1 || month > 12) return std::nullopt;
  // Comes after the month check, because days_in_month needs a month in 1..12.
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return ExtendedDateValue{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

std::optional<ExtendedDateValue> civil_from_days(__int128 days) {
  // Far outside the range the arithmetic below could overflow; such counts are never dates.
  constexpr __int128 kLimit = static_cast<__int128>(1) << 100;
  if (days > kLimit || days < -kLimit) return std::nullopt;
  const YearMonthDay ymd = civil_from_days_unchecked(days);
  // Compared in 128 bits before the cast below, since a count within the limit can still give a
  // year too large for 64 bits.
  if (ymd.year < kMinExtendedYear || ymd.year > kMaxExtendedYear) return std::nullopt;
  return validate_extended_date(static_cast<std::int64_t>(ymd.year), ymd.month, ymd.day);
}

// Runs the steps of civil_from_days_unchecked backwards. The day is simply added, so one past the
// month's end runs on: 31 February counts as 2 or 3 March.
__int128 days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  const __int128 y = static_cast<__int128>(year) - (month <= 2 ? 1 : 0);
  const __int128 era = floor_div(y, 400);
  const __int128 yoe = y - era * 400;
  const __int128 mp = month > 2 ? month - 3 : month + 9;
  const __int128 doy = (153 * mp + 2) / 5 + day - 1;
  const __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<ExtendedDateValue> add_days_to_extended_date(const ExtendedDateValue& date,
                                                           std::int64_t days) {
  return civil_from_days(days_from_civil(date) + days);
}

std::optional<ExtendedDateValue> add_months_to_extended_date(const ExtendedDateValue& date,
                                                             std::int64_t months) {
  // Months are counted from zero so that division carries the year. 2024-01-31 plus 1 month totals
  // 24289, which is year 2024, month 2, and the day drops to 29. Going back 1 month totals 24287,
  // which floors to 2023, month 12.
  const __int128 total = static_cast<__int128>(date.year) * 12 + (date.month - 1) + months;
  const __int128 year = floor_div(total, 12);
  const auto month = static_cast<std::uint32_t>(total - year * 12 + 1);
  if (year < kMinExtendedYear || year > kMaxExtendedYear) return std::nullopt;
  const auto y = static_cast<std::int64_t>(year);
  const std::uint32_t day = std::min<std::uint32_t>(date.day, days_in_month(y, month));
  return ExtendedDateValue{y, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

std::int64_t year_of_days(__int128 days) {
  return static_cast<std::int64_t>(civil_from_days_unchecked(days).year);
}

std::uint32_t iso_weekday(__int128 days) {
  // Day 0, 1970-01-01, was a Thursday (4).
  __int128 index = (days + 3) % 7;
  // Needed before 1969-12-29: day -4 leaves -1, which becomes 6 and so Sunday, 7.
  if (index < 0) index += 7;
  return static_cast<std::uint32_t>(index) + 1;
}

IsoWeekDate iso_week_date(__int128 days) {
  const std::uint32_t weekday = iso_weekday(days);
  // A week belongs to the year that holds its Thursday.
  const __int128 thursday = days - weekday + 4;
  const std::int64_t week_year = year_of_days(thursday);
  // 2021-01-01 is a Friday whose Thursday is 2020-12-31, 365 days after 1 January, so it falls in
  // week 365 / 7 + 1 = 53 of 2020.
  const __int128 week = (thursday - days_from_civil(week_year, 1, 1)) / 7 + 1;
  return {week_year, static_cast<std::uint32_t>(week), weekday};
}

std::optional<__int128> days_from_iso_week_date(std::int64_t week_year, std::int64_t week,
                                                std::int64_t weekday) {
  if (weekday < 1 || weekday > 7 || week < 1 || week > 53) return std::nullopt;
  // Week 1 is the week that holds 4 January.
  const __int128 january_4 = days_from_civil(week_year, 1, 4);
  const __int128 monday_of_week_1 = january_4 - iso_weekday(january_4) + 1;
  const __int128 days = monday_of_week_1 + (week - 1) * 7 + (weekday - 1);
  // Every week-numbering year has weeks 1 to 52, so only 53 can be missing; in a short year it
  // lands in week 1 of the next.
  if (week == 53 && iso_week_date(days).week_year != week_year) return std::nullopt;
  return days;
}

std::optional<__int128> days_from_ordinal_date(std::int64_t year, std::int64_t ordinal_day) {
  const std::int64_t length = is_leap_year(year) ? 366 : 365;
  if (ordinal_day < 1 || ordinal_day > length) return std::nullopt;
  return days_from_civil(year, 1, 1) + (ordinal_day - 1);
}

std::uint32_t ordinal_day(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  return static_cast<std::uint32_t>(days_from_civil(year, month, day) -
                                    days_from_civil(year, 1, 1)) +
         1;
}

std::optional<CivilDate> civil_date_from_days(__int128 days) {
  const std::optional<ExtendedDateValue> date = civil_from_days(days);
  // The range check comes before the year is narrowed to 32 bits.
  if (!date || !in_date_range(date->year)) return std::nullopt;
  return CivilDate{static_cast<std::int32_t>(date->year), date->month, date->day};
}

}  // namespace tarn
