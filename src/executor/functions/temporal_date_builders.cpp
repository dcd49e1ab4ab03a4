// Calendar, week, ordinal and quarter dates from map components, with their messages.
#include "executor/functions/temporal_date_builders.h"

#include <string>

#include "executor/functions/temporal_common.h"
#include "result/calendar.h"

namespace tarn {
namespace {

QueryError requires_key(std::string_view form, std::string_view key) {
  return QueryError::invalid_argument(std::string(form) + " date requires '" + std::string(key) +
                                      "'");
}

}  // namespace

std::optional<CivilDate> civil_date_of_week(std::int64_t week_year, std::int64_t week,
                                            std::int64_t weekday) {
  // The week year need not be the calendar year of the result: week 53 of 2020, weekday 5, is
  // 2021-01-01. Either conversion may refuse, and the caller sees the same empty result for both.
  // date_from_week_over_base does not check the week first, so its range rests on this call.
  const std::optional<__int128> days = days_from_iso_week_date(week_year, week, weekday);
  if (!days) return std::nullopt;
  return civil_date_from_days(*days);
}

std::optional<CivilDate> civil_date_of_ordinal(std::int64_t year, std::int64_t ordinal_day) {
  // The same ordinal falls on different dates by year: day 60 is 1 March in 2023 but 29 February
  // in 2024.
  const std::optional<__int128> days = days_from_ordinal_date(year, ordinal_day);
  if (!days) return std::nullopt;
  return civil_date_from_days(*days);
}

QueryError invalid_week_date_error(std::int64_t year, std::int64_t week,
                                   std::optional<std::int64_t> weekday) {
  std::string text =
      "Invalid ISO week date: year=" + number_text(year) + ", week=" + number_text(week);
  // The weekday is named only when the caller passes one; date_from_week_over_base leaves it out
  // when building for a date-time map.
  if (weekday) text += ", dayOfWeek=" + number_text(*weekday);
  return QueryError::invalid_argument(std::move(text));
}

QueryError invalid_ordinal_date_error(std::int64_t year, std::int64_t ordinal_day) {
  return QueryError::invalid_argument("Invalid ordinal date: year=" + number_text(year) +
                                      ", ordinalDay=" + number_text(ordinal_day));
}

Result<Value> date_from_ymd(std::int64_t year, std::int64_t month, std::int64_t day) {
  // The year picks both the kind of the result and the wording of errors. In range, any bad field
  // gives the one "Invalid date" text; outside it, the month and then the day are reported
  // separately and the result is an extended date.
  if (in_date_range(year)) {
    const std::optional<CivilDate> date = ordinary_civil_date(year, month, day);
    if (!date) return std::unexpected(invalid_date_error(year, month, day));
    return Value::date(DateValue{*date});
  }
  // The month must be settled before the cast and before days_in_month is asked about it. Once
  // both checks pass, month and day fit the 8-bit fields below.
  if (month < 1 || month > 12) {
    return std::unexpected(QueryError::invalid_argument("Invalid month: " + number_text(month)));
  }
  const auto m = static_cast<std::uint32_t>(month);
  if (day < 1 || day > days_in_month(year, m)) {
    return std::unexpected(QueryError::invalid_argument("Invalid day " + number_text(day) +
                                                        " for year " + number_text(year) +
                                                        " month " + number_text(month)));
  }
  return Value::extended_date(
      ExtendedDateValue{year, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(day)});
}

Result<CivilDate> date_from_week_map(const ValueMap& map) {
  const auto year = integer_component(map, "year");
  // A missing "year" and a non-integer one give this same message, and the statement's year is not
  // used instead. Since the checks return at the first failure, their order decides which message
  // a map with several faults gets.
  if (!year) return std::unexpected(requires_key("week", "year"));
  const auto week_given = integer_component(map, "week");
  if (!week_given) return std::unexpected(requires_key("week", "week"));
  const std::int64_t week = unsigned_component(*week_given);
  const std::int64_t weekday = unsigned_component(integer_component(map, "dayOfWeek").value_or(1));
  // This only rules out weeks that no year has. Week 53 of 2021 passes here, but that year has 52
  // weeks, so civil_date_of_week refuses it and the ISO week message is given.
  if (week < 1 || week > 53) {
    return std::unexpected(
        QueryError::invalid_argument("week must be 1-53, got " + number_text(week)));
  }
  if (weekday < 1 || weekday > 7) return std::unexpected(day_of_week_error(weekday));
  const std::optional<CivilDate> date = civil_date_of_week(*year, week, weekday);
  if (!date) return std::unexpected(invalid_week_date_error(*year, week, weekday));
  return *date;
}

Result<CivilDate> date_from_ordinal_map(const ValueMap& map) {
  const auto year = integer_component(map, "year");
  if (!year) return std::unexpected(requires_key("ordinal", "year"));
  const auto ordinal_given = integer_component(map, "ordinalDay");
  if (!ordinal_given) return std::unexpected(requires_key("ordinal", "ordinalDay"));
  const std::int64_t ordinal = unsigned_component(*ordinal_given);
  // No range is checked beforehand: ordinal 366 of 2023 comes back empty, and an ordinal of -1 is
  // reported as 4294967295.
  const std::optional<CivilDate> date = civil_date_of_ordinal(*year, ordinal);
  if (!date) return std::unexpected(invalid_ordinal_date_error(*year, ordinal));
  return *date;
}

Result<CivilDate> date_from_quarter_map(const ValueMap& map) {
  const auto year = integer_component(map, "year");
  if (!year) return std::unexpected(requires_key("quarter", "year"));
  const auto quarter_given = integer_component(map, "quarter");
  if (!quarter_given) return std::unexpected(requires_key("quarter", "quarter"));
  const std::int64_t quarter = unsigned_component(*quarter_given);
  // The limit comes before the month arithmetic and its cast, so the first month is always 1, 4, 7
  // or 10.
  if (quarter < 1 || quarter > 4) {
    return std::unexpected(
        QueryError::invalid_argument("quarter must be 1-4, got " + number_text(quarter)));
  }
  // The position is counted from the start of the quarter. This differs from date_from_base, where
  // "quarter" is combined with "day", a day of the month.
  const std::int64_t day_of_quarter =
      unsigned_component(integer_component(map, "dayOfQuarter").value_or(1));
  // Tested before any day number is formed, which also keeps the year + 1 below from overflowing.
  if (!in_date_range(*year)) {
    return std::unexpected(QueryError::internal("Invalid quarter start date"));
  }
  const auto first_month = static_cast<std::uint32_t>(3 * quarter - 2);
  const __int128 first = days_from_civil(*year, first_month, 1);
  // The first day after the quarter, used as an exclusive end; the fourth quarter ends at 1
  // January of the next year.
  const __int128 next =
      days_from_civil(*year + (quarter == 4 ? 1 : 0), quarter == 4 ? 1 : first_month + 3, 1);
  // Widened first, because the given day may be any 64-bit number and is not yet checked.
  const __int128 days = first + (__int128{day_of_quarter} - 1);
  // Both bounds matter. Day 0 would otherwise pass as the last day of the previous quarter. In the
  // first quarter of 2023, day 90 is 31 March, while day 91 equals the exclusive end and is
  // refused; in 2024 day 91 is still 31 March.
  const std::optional<CivilDate> date =
      day_of_quarter >= 1 && days < next ? civil_date_from_days(days) : std::nullopt;
  if (!date) {
    return std::unexpected(
        QueryError::invalid_argument("dayOfQuarter " + number_text(day_of_quarter) +
                                     " is out of range for quarter " + number_text(quarter)));
  }
  return *date;
}

Result<CivilDate> date_from_week_over_base(const ValueMap& map, const CivilDate& base,
                                           bool name_weekday) {
  const auto week_given = integer_component(map, "week");
  if (!week_given) return std::unexpected(QueryError::invalid_argument("week must be an integer"));
  // Defaults come from the base's ISO week date, not its calendar date. Base 2021-01-01 is a
  // Friday in week year 2020, so week 10 with no other keys gives 2020-03-06.
  const IsoWeekDate base_week = iso_week_date(days_from_civil(base));
  const std::int64_t week = unsigned_component(*week_given);
  const std::int64_t year = integer_component(map, "year").value_or(base_week.week_year);
  const std::int64_t weekday =
      unsigned_component(integer_component(map, "dayOfWeek").value_or(base_week.weekday));
  // Only the weekday is checked here. A week of 54 therefore gets the ISO week date message, not
  // the "week must be 1-53" text of date_from_week_map.
  if (weekday < 1 || weekday > 7) return std::unexpected(day_of_week_error(weekday));
  const std::optional<CivilDate> date = civil_date_of_week(year, week, weekday);
  if (!date) {
    return std::unexpected(invalid_week_date_error(
        year, week, name_weekday ? std::optional<std::int64_t>(weekday) : std::nullopt));
  }
  return *date;
}

Result<CivilDate> date_for_datetime_map(const ValueMap& map, const std::optional<CivilDate>& base) {
  // Without a base the strict builders apply, each demanding its own "year". With one, "week" is
  // the only special form, and other maps are read as year, month and day over the base.
  if (!base) {
    if (map.contains("week")) return date_from_week_map(map);
    if (map.contains("ordinalDay")) return date_from_ordinal_map(map);
    if (map.contains("quarter")) return date_from_quarter_map(map);
  }
  if (base && map.contains("week")) return date_from_week_over_base(map, *base, false);
  const auto year_given = integer_component(map, "year");
  // The statement clock is consulted only when neither the map nor a base supplies a year.
  const std::int64_t year =
      year_given ? *year_given : (base ? base->year : statement_utc_datetime().date.year);
  const std::int64_t month =
      unsigned_component(integer_component(map, "month").value_or(base ? base->month : 1));
  const std::int64_t day =
      unsigned_component(integer_component(map, "day").value_or(base ? base->day : 1));
  // Only ordinary dates are built here, so a year outside that range is an "Invalid date" error,
  // where date_from_ymd would give an extended date.
  const std::optional<CivilDate> date = ordinary_civil_date(year, month, day);
  if (!date) return std::unexpected(invalid_date_error(year, month, day));
  return *date;
}

}  // namespace tarn
