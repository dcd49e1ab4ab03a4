// The kind-specific truncation operations: the unit table, the override maps and the zone
// that a truncated date-time is given.
#include <algorithm>
#include <optional>
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_offset.h"
#include "executor/functions/temporal_truncate.h"
#include "result/calendar.h"
#include "result/time_zones.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// The date units first, "day" the last of them; the time units after.
enum class Unit {
  Millennium,
  Century,
  Decade,
  Year,
  WeekYear,
  Quarter,
  Month,
  Week,
  Day,
  Hour,
  Minute,
  Second,
  Millisecond,
  Microsecond,
};

// Scans the table in order and gives none for a text that matches no name. Case is ignored but
// nothing is trimmed: "HOUR" is found, while " hour" and the empty text are not.
std::optional<Unit> find_unit(std::string_view text) {
  struct Named {
    std::string_view name;
    Unit unit;
  };
  static constexpr Named kUnits[] = {
      {"millennium", Unit::Millennium},
      {"century", Unit::Century},
      {"decade", Unit::Decade},
      {"year", Unit::Year},
      {"weekyear", Unit::WeekYear},
      {"quarter", Unit::Quarter},
      {"month", Unit::Month},
      {"week", Unit::Week},
      {"day", Unit::Day},
      {"hour", Unit::Hour},
      {"minute", Unit::Minute},
      {"second", Unit::Second},
      {"millisecond", Unit::Millisecond},
      {"microsecond", Unit::Microsecond},
  };
  // Units are ASCII, so an ASCII text is compared without a copy; any other text is
  // lower-cased in full first (the Kelvin sign, for one, lower-cases to "k").
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Must outlive `wanted`, which is a view into this string when the text is not ASCII.
  const std::string lowered = ascii ? std::string() : unicode_lower(text);
  const std::string_view wanted = ascii ? text : std::string_view(lowered);
  // Folds the given text alone, so names in the table must be written in lower case. The size test
  // comes first because std::equal reads as many characters of `given` as `name` has.
  const auto same = [](std::string_view name, std::string_view given) {
    return name.size() == given.size() &&
           std::equal(name.begin(), name.end(), given.begin(), [](char a, char b) {
             return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
  };
  for (const Named& named : kUnits) {
    if (same(named.name, wanted)) return named.unit;
  }
  return std::nullopt;
}

// Compares positions in the enumeration, so where a new unit is inserted decides how it is treated
// here: Week lies before Day and counts, Hour lies after and does not.
bool is_date_unit(Unit unit) { return unit <= Unit::Day; }

QueryError invalid_unit(std::string_view unit, std::string_view kind_word) {
  return QueryError::invalid_argument("Invalid truncate unit '" + std::string(unit) + "' for " +
                                      std::string(kind_word));
}

// Monday is 0.
int weekday(const CivilDate& date) {
  // iso_weekday counts Monday as 1, hence the subtraction. The signed result lets callers take
  // differences that go below zero.
  return static_cast<int>(iso_weekday(days_from_civil(date))) - 1;
}

Result<CivilDate> date_of_days(__int128 days) {
  // civil_date_from_days gives none for a day outside the supported dates. The wider
  // civil_from_days is then asked just to name that date in the error, and if it fails too the
  // message goes without one.
  if (const auto date = civil_date_from_days(days)) return *date;
  const auto far = civil_from_days(days);
  if (!far) return std::unexpected(QueryError::invalid_argument("Invalid date"));
  return std::unexpected(QueryError::invalid_argument("Invalid date: " + number_text(far->year) +
                                                      "-" + number_text(far->month) + "-" +
                                                      number_text(far->day)));
}

// The Monday on or before the date.
Result<CivilDate> week_start(const CivilDate& date) {
  // 2024-05-17 is a Friday, weekday 4, so four days come off and give Monday 2024-05-13. Stepping
  // back can leave the supported range, which date_of_days reports.
  return date_of_days(days_from_civil(date) - weekday(date));
}

// The Monday of ISO week 1 of the date's ISO week-year: the year of the Thursday of the date's
// week, whose 4 January lies in week 1.
Result<CivilDate> week_year_start(const CivilDate& date) {
  // Worked example: 2021-01-01 is a Friday, its Monday is 2020-12-28 and its Thursday 2020-12-31,
  // so the week-year is 2020. 4 January 2020 is a Saturday, weekday 5, and five days earlier lies
  // the result, 2019-12-30.
  const __int128 monday = days_from_civil(date) - weekday(date);
  const auto thursday = civil_from_days(monday + 3);
  if (!thursday) return std::unexpected(QueryError::invalid_argument("Invalid date"));
  const CivilDate january_4{static_cast<std::int32_t>(thursday->year), 1, 4};
  return date_of_days(days_from_civil(january_4) - weekday(january_4));
}

// Integer division drops the remainder toward zero: 1987 with unit 10 gives 1980, and -15 gives
// -10, a later year than the input.
std::int32_t toward_zero(std::int32_t year, std::int32_t unit) { return year / unit * unit; }

Result<CivilDate> truncated_date(Unit unit, const CivilDate& date) {
  // Only the two week-based units can fail, because they step back by days; the others build their
  // result from fields of the date.
  switch (unit) {
    case Unit::Millennium:
      return CivilDate{toward_zero(date.year, 1000), 1, 1};
    case Unit::Century:
      return CivilDate{toward_zero(date.year, 100), 1, 1};
    case Unit::Decade:
      return CivilDate{toward_zero(date.year, 10), 1, 1};
    case Unit::Year:
      return CivilDate{date.year, 1, 1};
    case Unit::WeekYear:
      return week_year_start(date);
    case Unit::Quarter:
      // Maps months 1-3, 4-6, 7-9 and 10-12 to 1, 4, 7 and 10: for August, (8 - 1) / 3 * 3 + 1 is
      // 7.
      return CivilDate{date.year, static_cast<std::uint8_t>((date.month - 1) / 3 * 3 + 1), 1};
    case Unit::Month:
      return CivilDate{date.year, date.month, 1};
    case Unit::Week:
      return week_start(date);
    // Day leaves the date as it is. Time units would land here too, but both callers test
    // is_date_unit first.
    default:
      return date;
  }
}

// Works on seconds since midnight: 14:35:20 is 52520, which "hour" cuts to 50400 (14:00) and
// "minute" to 52500 (14:35).
TimeOfDay truncated_time(Unit unit, const TimeOfDay& time) {
  switch (unit) {
    case Unit::Hour:
      return {time.seconds / 3600 * 3600, 0};
    case Unit::Minute:
      return {time.seconds / 60 * 60, 0};
    case Unit::Second:
      return {time.seconds, 0};
    case Unit::Millisecond:
      // Nanoseconds can reach past one second in second 59 (see apply_time_overrides), and this
      // keeps that excess: 1'234'567'890 becomes 1'234'000'000.
      return {time.seconds, time.nanos / 1'000'000 * 1'000'000};
    case Unit::Microsecond:
      return {time.seconds, time.nanos / 1'000 * 1'000};
    default:
      return {0, 0};  // "day" and the date units start the day
  }
}

// A present key must hold an Integer; an absent one gives none.
Result<std::optional<std::int64_t>> override_field(const ValueMap& overrides,
                                                   std::string_view key) {
  // The outer result carries the type error and the inner optional tells whether the key was
  // there, which is why callers dereference twice.
  const Value* value = overrides.get(key);
  if (value == nullptr) return std::optional<std::int64_t>();
  if (const std::int64_t* number = value->as_integer()) return std::optional(*number);
  return std::unexpected(QueryError::invalid_argument(std::string(key) + " must be integer"));
}

Result<CivilDate> apply_date_overrides(const CivilDate& date, const ValueMap& overrides) {
  if (overrides.empty()) return date;
  // The four keys are read before one is used, so a value of the wrong type is an error even where
  // dayOfWeek makes it irrelevant.
  const auto year = override_field(overrides, "year");
  if (!year) return std::unexpected(year.error());
  const auto month = override_field(overrides, "month");
  if (!month) return std::unexpected(month.error());
  const auto day = override_field(overrides, "day");
  if (!day) return std::unexpected(day.error());
  const auto day_of_week = override_field(overrides, "dayOfWeek");
  if (!day_of_week) return std::unexpected(day_of_week.error());
  // dayOfWeek decides alone when present; year, month and day then have no effect.
  if (*day_of_week) {
    const std::int64_t wanted = **day_of_week;
    if (wanted < 1 || wanted > 7) {
      return std::unexpected(QueryError::invalid_argument("dayOfWeek must be 1-7"));
    }
    // Moves within the Monday-first week of the date: from Friday 2024-05-17, a wanted 3 gives 3 -
    // 1 - 4 = -2, so Wednesday 2024-05-15.
    return date_of_days(days_from_civil(date) + (wanted - 1 - weekday(date)));
  }
  const std::int64_t y = year->value_or(date.year);
  const std::int64_t m = month->value_or(date.month);
  const std::int64_t d = day->value_or(date.day);
  // The year and month tests must precede days_in_month, which receives the month narrowed to 32
  // bits. A day too large for the month is refused, not clamped: 2024-05-31 with month 2 fails, as
  // February 2024 has 29 days.
  if (in_date_range(y) && m >= 1 && m <= 12 && d >= 1 &&
      d <= static_cast<std::int64_t>(days_in_month(y, static_cast<std::uint32_t>(m)))) {
    return CivilDate{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m),
                     static_cast<std::uint8_t>(d)};
  }
  return std::unexpected(QueryError::invalid_argument("Invalid date: " + number_text(y) + "-" +
                                                      number_text(m) + "-" + number_text(d)));
}

// A truncated local date-time: a date unit starts the day, whose time is then overridden; a
// time unit keeps the date.
Result<CivilDateTime> truncate_local(Unit unit, const CivilDateTime& local,
                                     const ValueMap& overrides) {
  // Both arms become a Result<CivilDate>, so the kept date of a time unit passes through the same
  // error test.
  const auto date = is_date_unit(unit) ? truncated_date(unit, local.date) : local.date;
  if (!date) return std::unexpected(date.error());
  const auto overridden_date = apply_date_overrides(*date, overrides);
  if (!overridden_date) return std::unexpected(overridden_date.error());
  // For a date unit truncated_time gives midnight, so no branch is needed. Unit "month" on
  // 2024-05-17T14:35 with day 10 and hour 6 gives 2024-05-10T06:00.
  const auto time = apply_time_overrides(truncated_time(unit, local.time), overrides);
  if (!time) return std::unexpected(time.error());
  return CivilDateTime{*overridden_date, *time};
}

QueryError dst_gap() {
  return QueryError::invalid_argument("Invalid datetime for timezone (DST gap)");
}

}  // namespace

Result<TimeOfDay> apply_time_overrides(const TimeOfDay& time, const ValueMap& overrides) {
  if (overrides.empty()) return time;
  // The fields are held in 128 bits so that adding a 64-bit "nanosecond" cannot overflow before
  // the range check sees the sum.
  __int128 hour = time.seconds / 3600;
  __int128 minute = time.seconds / 60 % 60;
  __int128 second = time.seconds % 60;
  __int128 nanos = time.nanos;
  struct Field {
    std::string_view key;
    __int128* target;
    bool added;
  };
  const Field fields[] = {{"hour", &hour, false},
                          {"minute", &minute, false},
                          {"second", &second, false},
                          {"nanosecond", &nanos, true}};
  for (const Field& field : fields) {
    const auto value = override_field(overrides, field.key);
    if (!value) return std::unexpected(value.error());
    // Adding lets sub-second digits be filled in below a truncated value: 123'000'000 left by
    // "millisecond" plus 456 gives 123'000'456.
    if (*value) *field.target = field.added ? *field.target + **value : **value;
  }
  // A sum past the second is not carried over: at second 30, 999'999'999 plus 1 is an error.
  // Second 59 may hold up to 1'999'999'999, the form a leap second takes, and this is tested after
  // the overrides because "second" may have changed.
  const bool in_second = nanos >= 0 && nanos < kNanosPerSecond;
  const bool in_leap_second = second == 59 && nanos >= 0 && nanos < 2 * __int128{kNanosPerSecond};
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      !(in_second || in_leap_second)) {
    return std::unexpected(QueryError::invalid_argument(
        "Invalid time: " + number_text(hour) + ":" + number_text(minute) + ":" +
        number_text(second) + "." + number_text(nanos)));
  }
  // Both casts fit after the check: the seconds are at most 86399 and the nanoseconds stay below
  // two billion.
  return TimeOfDay{static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second),
                   static_cast<std::uint32_t>(nanos)};
}

bool is_date_truncation_unit(std::string_view unit_text) {
  const auto unit = find_unit(unit_text);
  // An unknown unit gives false, not an error; reporting it is left to the operation the caller
  // goes on to.
  return unit && is_date_unit(*unit);
}

Result<CivilDate> truncate_date(std::string_view unit_text, const CivilDate& date,
                                const ValueMap& overrides) {
  const auto unit = find_unit(unit_text);
  if (!unit || !is_date_unit(*unit)) return std::unexpected(invalid_unit(unit_text, "date"));
  const auto truncated = truncated_date(*unit, date);
  if (!truncated) return truncated;
  // Overrides act on the truncated date, so fields they leave out keep their truncated values:
  // "year" with month 3 gives 1 March.
  return apply_date_overrides(*truncated, overrides);
}

Result<CivilDateTime> truncate_localdatetime(std::string_view unit_text, const CivilDateTime& local,
                                             const ValueMap& overrides) {
  const auto unit = find_unit(unit_text);
  if (!unit) return std::unexpected(invalid_unit(unit_text, "localdatetime"));
  return truncate_local(*unit, local, overrides);
}

Result<DateTimeValue> truncate_datetime(std::string_view unit_text, const DateTimeValue& value,
                                        const ValueMap& overrides) {
  const auto unit = find_unit(unit_text);
  if (!unit) return std::unexpected(invalid_unit(unit_text, "datetime"));
  // Cuts in local time, not UTC: at +02:00, 2024-05-16T22:30 in UTC is 00:30 on the 17th, and
  // "day" gives midnight of the 17th.
  const auto local = truncate_local(*unit, local_datetime(value), overrides);
  if (!local) return std::unexpected(local.error());
  return attach_timezone(*local, overrides, value.offset, value.timezone_name);
}

Result<TimeOfDay> truncate_time_of_day(std::string_view unit_text, const TimeOfDay& time,
                                       const ValueMap& overrides, std::string_view kind_word) {
  const auto unit = find_unit(unit_text);
  // "day" is the one date unit a time accepts; it gives midnight, to which the overrides are then
  // applied.
  if (!unit || (is_date_unit(*unit) && *unit != Unit::Day)) {
    return std::unexpected(invalid_unit(unit_text, kind_word));
  }
  return apply_time_overrides(truncated_time(*unit, time), overrides);
}

Result<DateTimeValue> attach_timezone(const CivilDateTime& local, const ValueMap& overrides,
                                      std::int32_t fallback_offset,
                                      const std::shared_ptr<const std::string>& fallback_name) {
  // Starts from the fallback, which a "timezone" key replaces in full: an offset text clears the
  // name as well, so no old name stays beside a new offset.
  DateTimeValue result;
  result.offset = fallback_offset;
  result.timezone_name = fallback_name;
  if (const Value* zone = overrides.get("timezone")) {
    const std::string* text = zone->as_string();
    if (text == nullptr) {
      return std::unexpected(QueryError::invalid_argument("timezone must be a string"));
    }
    // Tested before the zone lookup, so a text that looks like an offset but does not parse
    // reports the parser's error, not an unknown zone.
    if (looks_like_offset(*text)) {
      const auto offset = parse_timezone_offset(*text);
      if (!offset) return std::unexpected(offset.error());
      result.offset = *offset;
      result.timezone_name = nullptr;
    } else {
      const auto found = find_time_zone(*text);
      if (!found) {
        return std::unexpected(QueryError::invalid_argument("Unknown timezone: " + *text));
      }
      // Looked up for the local time after truncation and overrides, as a zone's offset may differ
      // between that moment and the original one. None means the zone's clocks skip this local
      // time.
      const auto offset = earlier_offset_for_local(*found, local);
      if (!offset) return std::unexpected(dst_gap());
      result.offset = *offset;
      result.timezone_name = std::make_shared<const std::string>(*text);
    }
  }
  // The stored date-time is UTC, so the offset comes off: 2024-05-17T00:00 at 7200 seconds is
  // stored as 2024-05-16T22:00. Near the ends of the supported range this step can fail although
  // the local time is valid.
  const auto utc = checked_add_seconds(local, -__int128{result.offset});
  if (!utc) return std::unexpected(QueryError::invalid_argument("Invalid datetime for timezone"));
  result.datetime = *utc;
  return result;
}

}  // namespace tarn
