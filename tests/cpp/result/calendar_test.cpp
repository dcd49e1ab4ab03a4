// Extended-date calendar arithmetic over the whole year range.
#include <gtest/gtest.h>

#include "result/calendar.h"
#include "result/value.h"

namespace tarn {
namespace {

using Date = std::optional<ExtendedDateValue>;

// Checks calendar functions by converting dates to day counts and back, moving them by days,
// months or seconds, and reading them as week and ordinal dates. Results outside a supported range
// are expected as an empty optional, which is why this helper returns an optional that compares
// directly with them. Extended dates reach 999,999,999 years either side of year 0, while ordinary
// dates stop at kMaxDateYear. Many cases sit on a limit or a leap day, where an off-by-one error
// would show.
Date ymd(std::int64_t y, std::uint8_t m, std::uint8_t d) { return ExtendedDateValue{y, m, d}; }

TEST(Calendar, Validation) {
  // Year 0 exists and is a leap year, and the leap rule runs on into negative years: -4 and -400
  // are leap, but -100 is not, being divisible by 100 and not by 400. Month and day are held in 32
  // bits because 256 does not fit the 8-bit parameters of ymd.
  const struct {
    std::int64_t year;
    std::uint32_t month, day;
    bool valid;
  } cases[] = {
      {2000, 2, 29, true},
      {0, 2, 29, true},
      {-4, 2, 29, true},
      {-400, 2, 29, true},
      {1900, 2, 29, false},
      {2023, 2, 29, false},
      {-1, 2, 29, false},
      {-100, 2, 29, false},
      {2024, 0, 1, false},
      {2024, 13, 1, false},
      {2024, 1, 0, false},
      {2024, 4, 31, false},
      {2024, 12, 31, true},
      {999'999'999, 12, 31, true},
      {-999'999'999, 1, 1, true},
      {1'000'000'000, 1, 1, false},
      {-1'000'000'000, 1, 1, false},
      {2024, 1, 256, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(validate_extended_date(c.year, c.month, c.day).has_value(), c.valid);
  }
}

TEST(Calendar, DayCounts) {
  // Day 0 is 1970-01-01. Day 59 is 1 March, as January and February 1970 have 31 + 28 days. The
  // last two rows straddle the leap day of year 0.
  const struct {
    __int128 days;
    Date date;
  } cases[] = {
      {0, ymd(1970, 1, 1)},     {-1, ymd(1969, 12, 31)}, {59, ymd(1970, 3, 1)},
      {10957, ymd(2000, 1, 1)}, {-719468, ymd(0, 3, 1)}, {-719469, ymd(0, 2, 29)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(civil_from_days(c.days), c.date);
    EXPECT_EQ(days_from_civil(*c.date), c.days);
  }
  // Round trips at the limits of the range and across many eras.
  for (const ExtendedDateValue d :
       {ExtendedDateValue{999'999'999, 12, 31}, ExtendedDateValue{-999'999'999, 1, 1},
        ExtendedDateValue{-262144, 2, 29}, ExtendedDateValue{262143, 3, 1}}) {
    EXPECT_EQ(civil_from_days(days_from_civil(d)), d);
  }
  // One day past either limit gives no date rather than a wrapped year.
  EXPECT_EQ(civil_from_days(days_from_civil(ExtendedDateValue{999'999'999, 12, 31}) + 1),
            std::nullopt);
  EXPECT_EQ(civil_from_days(days_from_civil(ExtendedDateValue{-999'999'999, 1, 1}) - 1),
            std::nullopt);
  // The cast must come before the shift, since shifting a plain int by 120 bits is undefined. The
  // count is far beyond 64 bits, so narrowing it could turn it into a plausible date.
  const __int128 huge = static_cast<__int128>(1) << 120;
  EXPECT_EQ(civil_from_days(huge), std::nullopt);
  EXPECT_EQ(civil_from_days(-huge), std::nullopt);
}

TEST(Calendar, AddingDaysAndMonths) {
  EXPECT_EQ(add_days_to_extended_date({1970, 1, 1}, 1), ymd(1970, 1, 2));
  EXPECT_EQ(add_days_to_extended_date({2024, 2, 28}, 1), ymd(2024, 2, 29));
  EXPECT_EQ(add_days_to_extended_date({5, 1, 1}, -1), ymd(4, 12, 31));
  EXPECT_EQ(add_days_to_extended_date({999'999'999, 12, 31}, 1), std::nullopt);
  EXPECT_EQ(add_days_to_extended_date({2024, 5, 5}, 0), ymd(2024, 5, 5));
  EXPECT_EQ(add_days_to_extended_date({0, 1, 1}, std::numeric_limits<std::int64_t>::max()),
            std::nullopt);
  // A day missing from the target month falls back to that month's last day: 31 January plus one
  // month is 29 February in 2024 and 28 February in 2023.
  EXPECT_EQ(add_months_to_extended_date({2024, 1, 31}, 1), ymd(2024, 2, 29));
  EXPECT_EQ(add_months_to_extended_date({2023, 1, 31}, 1), ymd(2023, 2, 28));
  EXPECT_EQ(add_months_to_extended_date({2024, 3, 31}, -1), ymd(2024, 2, 29));
  // Going back from January of year 0 must borrow a year. Counted in months this is -1, which
  // floors to year -1, month 12; division that truncates would stay in year 0.
  EXPECT_EQ(add_months_to_extended_date({0, 1, 15}, -1), ymd(-1, 12, 15));
  EXPECT_EQ(add_months_to_extended_date({2024, 5, 15}, 12), ymd(2025, 5, 15));
  EXPECT_EQ(add_months_to_extended_date({999'999'999, 12, 1}, 12), std::nullopt);
  // The smallest 64-bit integer has no positive counterpart, so code that negates the month count
  // would overflow here.
  EXPECT_EQ(add_months_to_extended_date({0, 1, 1}, std::numeric_limits<std::int64_t>::min()),
            std::nullopt);
}

TEST(Calendar, OrdinaryDatesAndDateTimes) {
  EXPECT_EQ(civil_date_from_days(days_from_civil(CivilDate{kMaxDateYear, 12, 31})),
            (CivilDate{kMaxDateYear, 12, 31}));
  EXPECT_EQ(civil_date_from_days(days_from_civil(CivilDate{kMaxDateYear, 12, 31}) + 1),
            std::nullopt);
  // Second 86399 is the last of the day, so one more gives second 0 of the next day and year. The
  // 7 nanoseconds carry over unchanged.
  const CivilDateTime moved = add_seconds({{2024, 12, 31}, {86399, 7}}, 1);
  EXPECT_EQ(moved.date, (CivilDate{2025, 1, 1}));
  EXPECT_EQ(moved.time, (TimeOfDay{0, 7}));
  // A negative step borrows a day, and 2024 being a leap year makes that 29 February.
  const CivilDateTime back = add_seconds({{2024, 3, 1}, {0, 0}}, -1);
  EXPECT_EQ(back.date, (CivilDate{2024, 2, 29}));
  EXPECT_EQ(back.time.seconds, 86399u);
}

TEST(Calendar, WeekAndOrdinalDatesAtTheEdges) {
  // This year lies far outside the extended-date range; the day counts for it need more than 64
  // bits.
  const std::int64_t far = std::numeric_limits<std::int64_t>::max() - 1;
  // ISO weeks run from Monday as 1 to Sunday as 7, and days near New Year can belong to the
  // neighbouring week year: 2021-01-03 is the Sunday of week 53 of 2020. The last row takes its
  // expected week from the function under test, so for it only the round trips below prove
  // anything.
  const struct {
    std::int64_t year;
    std::uint32_t month, day;
    IsoWeekDate week;
  } cases[] = {
      {2021, 1, 3, {2020, 53, 7}},
      {2019, 12, 30, {2020, 1, 1}},
      {2024, 5, 17, {2024, 20, 5}},
      {0, 1, 1, {-1, 52, 6}},
      {-1, 12, 31, {-1, 52, 5}},
      {-400, 1, 3, {-400, 1, 1}},
      {far, 6, 1, iso_week_date(days_from_civil(far, 6, 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    const __int128 days = days_from_civil(c.year, c.month, c.day);
    const IsoWeekDate week = iso_week_date(days);
    EXPECT_EQ(week.week_year, c.week.week_year);
    EXPECT_EQ(week.week, c.week.week);
    EXPECT_EQ(week.weekday, c.week.weekday);
    EXPECT_EQ(days_from_iso_week_date(week.week_year, week.week, week.weekday), days);
    EXPECT_EQ(days_from_ordinal_date(c.year, ordinal_day(c.year, c.month, c.day)), days);
  }
  EXPECT_EQ(days_from_iso_week_date(2021, 53, 1), std::nullopt);  // 2021 has 52 weeks
  EXPECT_EQ(days_from_iso_week_date(2020, 0, 1), std::nullopt);
  EXPECT_EQ(days_from_iso_week_date(2020, 1, 8), std::nullopt);
  // Day 366 exists only in leap years: refused for 2023, and 31 December for 2024.
  EXPECT_EQ(days_from_ordinal_date(2023, 366), std::nullopt);
  EXPECT_EQ(days_from_ordinal_date(2024, 366), days_from_civil(2024, 12, 31));
  EXPECT_EQ(days_from_ordinal_date(2024, 0), std::nullopt);
}

TEST(Calendar, CheckedMovesStayInTheOrdinaryRange) {
  const CivilDateTime last{{kMaxDateYear, 12, 31}, {86399, 5}};
  EXPECT_EQ(checked_add_seconds(last, 1), std::nullopt);
  // Minus 86400 seconds is exactly one day, so the time of day stays the same.
  EXPECT_EQ(checked_add_seconds(last, -86400), (CivilDateTime{{kMaxDateYear, 12, 30}, {86399, 5}}));
  EXPECT_EQ(checked_add_seconds(last, static_cast<__int128>(1) << 100), std::nullopt);
  EXPECT_EQ(datetime_from_nanos(nanos_since_epoch(last)),
            (CivilDateTime{{kMaxDateYear, 12, 31}, {86399, 5}}));
  EXPECT_EQ(datetime_from_nanos(nanos_since_epoch(last) + 1'000'000'000), std::nullopt);
  // One nanosecond before the epoch belongs to the previous day. Rounding toward zero would leave
  // it on 1 January with a negative remainder.
  EXPECT_EQ(datetime_from_nanos(-1), (CivilDateTime{{1969, 12, 31}, {86399, 999'999'999}}));
}

}  // namespace
}  // namespace tarn
