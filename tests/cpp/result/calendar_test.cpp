// Extended-date calendar arithmetic over the whole year range.
#include <gtest/gtest.h>

#include "result/calendar.h"
#include "result/value.h"

namespace tarn {
namespace {

using Date = std::optional<ExtendedDateValue>;

Date ymd(std::int64_t y, std::uint8_t m, std::uint8_t d) { return ExtendedDateValue{y, m, d}; }

TEST(Calendar, Validation) {
  const struct {
    std::int64_t year;
    std::uint32_t month, day;
    bool valid;
  } cases[] = {
      {2000, 2, 29, true},  {0, 2, 29, true},     {-4, 2, 29, true},   {-400, 2, 29, true},
      {1900, 2, 29, false}, {2023, 2, 29, false}, {-1, 2, 29, false},  {-100, 2, 29, false},
      {2024, 0, 1, false},  {2024, 13, 1, false}, {2024, 1, 0, false}, {2024, 4, 31, false},
      {2024, 12, 31, true}, {999'999'999, 12, 31, true}, {-999'999'999, 1, 1, true},
      {1'000'000'000, 1, 1, false}, {-1'000'000'000, 1, 1, false},
      {2024, 1, 256, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(validate_extended_date(c.year, c.month, c.day).has_value(), c.valid);
  }
}

TEST(Calendar, DayCounts) {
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
  EXPECT_EQ(civil_from_days(days_from_civil(ExtendedDateValue{999'999'999, 12, 31}) + 1),
            std::nullopt);
  EXPECT_EQ(civil_from_days(days_from_civil(ExtendedDateValue{-999'999'999, 1, 1}) - 1),
            std::nullopt);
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
  EXPECT_EQ(add_months_to_extended_date({2024, 1, 31}, 1), ymd(2024, 2, 29));
  EXPECT_EQ(add_months_to_extended_date({2023, 1, 31}, 1), ymd(2023, 2, 28));
  EXPECT_EQ(add_months_to_extended_date({2024, 3, 31}, -1), ymd(2024, 2, 29));
  EXPECT_EQ(add_months_to_extended_date({0, 1, 15}, -1), ymd(-1, 12, 15));
  EXPECT_EQ(add_months_to_extended_date({2024, 5, 15}, 12), ymd(2025, 5, 15));
  EXPECT_EQ(add_months_to_extended_date({999'999'999, 12, 1}, 12), std::nullopt);
  EXPECT_EQ(add_months_to_extended_date({0, 1, 1}, std::numeric_limits<std::int64_t>::min()),
            std::nullopt);
}

TEST(Calendar, OrdinaryDatesAndDateTimes) {
  EXPECT_EQ(civil_date_from_days(days_from_civil(CivilDate{kMaxDateYear, 12, 31})),
            (CivilDate{kMaxDateYear, 12, 31}));
  EXPECT_EQ(civil_date_from_days(days_from_civil(CivilDate{kMaxDateYear, 12, 31}) + 1),
            std::nullopt);
  const CivilDateTime moved = add_seconds({{2024, 12, 31}, {86399, 7}}, 1);
  EXPECT_EQ(moved.date, (CivilDate{2025, 1, 1}));
  EXPECT_EQ(moved.time, (TimeOfDay{0, 7}));
  const CivilDateTime back = add_seconds({{2024, 3, 1}, {0, 0}}, -1);
  EXPECT_EQ(back.date, (CivilDate{2024, 2, 29}));
  EXPECT_EQ(back.time.seconds, 86399u);
}

}  // namespace
}  // namespace tarn
