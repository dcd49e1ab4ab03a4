// The named components of dates, times, date-times and durations (`d.year`, `t.offset`,
// `dur.minutesOfHour`, ...). A DateTime answers from its local date-time, except for the
// offset, zone and epoch components.
#include <string>

#include "executor/predicates/temporal_operations.h"
#include "result/calendar.h"
#include "result/text_format.h"

namespace tarn {
namespace {

using Component = std::optional<Value>;

Value integer(std::int64_t value) { return Value::integer(value); }

// Returns nothing for a key that is not a date component, which lets the callers go on to
// time_component with the same key. Keys are matched exactly, case included.
Component date_component(const CivilDate& date, std::string_view key) {
  const __int128 days = days_from_civil(date);
  // Integer division groups the months in threes: August gives (8 - 1) / 3 + 1 = 3.
  const std::int64_t quarter = (date.month - 1) / 3 + 1;
  if (key == "year") return integer(date.year);
  if (key == "month") return integer(date.month);
  if (key == "day") return integer(date.day);
  if (key == "quarter") return integer(quarter);
  // The ISO week belongs to a week year that can differ from the calendar year near New Year:
  // 2021-01-01 lies in week 53 of 2020. So `week` pairs with `weekYear`, not with `year`.
  if (key == "week") return integer(iso_week_date(days).week);
  if (key == "weekYear") return integer(iso_week_date(days).week_year);
  if (key == "weekDay") return integer(iso_weekday(days));
  if (key == "ordinalDay") return integer(ordinal_day(date.year, date.month, date.day));
  if (key == "dayOfQuarter") {
    // The quarter's first month is 1, 4, 7 or 10. The day is counted from the first of that month
    // and starts at 1: 15 August is 45 days after 1 July, so it is day 46.
    const auto first_month = static_cast<std::uint32_t>((quarter - 1) * 3 + 1);
    return integer(static_cast<std::int64_t>(days - days_from_civil(date.year, first_month, 1)) +
                   1);
  }
  return std::nullopt;
}

// The time is held as seconds of the day plus nanoseconds: 45296 seconds read as hour 12, minute
// 34, second 56.
Component time_component(const TimeOfDay& time, std::string_view key) {
  if (key == "hour") return integer(time.seconds / 3600);
  if (key == "minute") return integer(time.seconds / 60 % 60);
  if (key == "second") return integer(time.seconds % 60);
  if (key == "nanosecond") return integer(time.nanos);
  // The sub-second components overlap; each is counted from the start of the second. With
  // 123456789 nanos the millisecond is 123 and the microsecond 123456, not 456.
  if (key == "millisecond") return integer(time.nanos / 1'000'000);
  if (key == "microsecond") return integer(time.nanos / 1'000);
  return std::nullopt;
}

std::string offset_text(std::int32_t offset) {
  std::string out;
  append_offset(out, offset);
  return out;
}

// The offset is held in seconds, so 19800 gives 330 minutes. The division truncates toward zero,
// and leftover seconds show only in `offsetSeconds`.
Component offset_component(std::int32_t offset, std::string_view key) {
  if (key == "offset") return Value::string(offset_text(offset));
  if (key == "offsetMinutes") return integer(offset / 60);
  if (key == "offsetSeconds") return integer(offset);
  return std::nullopt;
}

// The stored date-time is in UTC. The zone, epoch and offset keys are answered before the shift to
// local time, and every other key is read from the shifted value.
Component datetime_component(const DateTimeValue& value, std::string_view key) {
  if (key == "timezone") return Value::string(datetime_timezone_text(value));
  if (key == "epochSeconds" || key == "epochMillis") {
    const CivilDateTime& utc = value.datetime;
    const auto seconds =
        static_cast<std::int64_t>(days_from_civil(utc.date) * kSecondsPerDay + utc.time.seconds);
    if (key == "epochSeconds") return integer(seconds);
    // The nanos count forward from the second even before the epoch: seconds of -1 with 500000000
    // nanos give -1000 + 500 = -500.
    return integer(seconds * 1000 + utc.time.nanos / 1'000'000);
  }
  if (Component offset = offset_component(value.offset, key)) return offset;
  // The shift can change the date as well as the hour: 23:30 UTC at an offset of 3600 seconds is
  // 00:30 on the next day, so `day` must come from the local value.
  const CivilDateTime local = local_datetime(value);
  if (Component date = date_component(local.date, key)) return date;
  return time_component(local.time, key);
}

// The totals `milliseconds`, `microseconds` and `nanoseconds` are formed in 64-bit arithmetic
// and wrap around for durations beyond about 292 years (nanoseconds) as the language defines
// them; the other components cannot leave 64 bits.
std::int64_t wrapping_total(std::int64_t seconds, std::int64_t per_second, std::int64_t part) {
  // Unsigned arithmetic wraps modulo 2^64, where signed overflow would be undefined behaviour.
  // Negative inputs still come out right when nothing wraps: -1 second at 1000 per second with a
  // part of 500 gives -500.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) *
                                       static_cast<std::uint64_t>(per_second) +
                                   static_cast<std::uint64_t>(part));
}

// Months, days and seconds are separate groups and none is converted into another: a duration of
// 40 days has 0 months. Within a group the plural names are totals and the `Of` names remainders:
// 14 months are 1 year, 4 quarters and 2 monthsOfYear. Division truncates toward zero and
// remainders keep the sign, so -14 months give -1 and -2.
Component duration_component(const DurationValue& d, std::string_view key) {
  if (key == "years") return integer(d.months / 12);
  if (key == "quarters") return integer(d.months / 3);
  if (key == "months") return integer(d.months);
  if (key == "weeks") return integer(d.days / 7);
  if (key == "days") return integer(d.days);
  if (key == "hours") return integer(d.seconds / 3600);
  if (key == "minutes") return integer(d.seconds / 60);
  if (key == "seconds") return integer(d.seconds);
  if (key == "milliseconds") return integer(wrapping_total(d.seconds, 1000, d.nanos / 1'000'000));
  if (key == "microseconds") return integer(wrapping_total(d.seconds, 1'000'000, d.nanos / 1'000));
  if (key == "nanoseconds") return integer(wrapping_total(d.seconds, 1'000'000'000, d.nanos));
  if (key == "monthsOfYear") return integer(d.months % 12);
  if (key == "quartersOfYear") return integer(d.months % 12 / 3);
  if (key == "monthsOfQuarter") return integer(d.months % 3);
  if (key == "daysOfWeek") return integer(d.days % 7);
  // The hours are removed first: 3725 seconds leave 125, which is 2 minutes, and secondsOfMinute
  // gives the remaining 5.
  if (key == "minutesOfHour") return integer(d.seconds % 3600 / 60);
  if (key == "secondsOfMinute") return integer(d.seconds % 60);
  if (key == "millisecondsOfSecond") return integer(d.nanos / 1'000'000);
  if (key == "microsecondsOfSecond") return integer(d.nanos / 1'000);
  if (key == "nanosecondsOfSecond") return integer(d.nanos);
  return std::nullopt;
}

QueryError no_such_component(std::string_view kind, std::string_view key) {
  std::string text(kind);
  text += " has no property '";
  text += key;
  text += "'";
  return QueryError(QueryErrorKind::PropertyNotFound, std::move(text));
}

}  // namespace

// Two kinds of emptiness are kept apart. An empty return means the value's kind is not handled
// here; an empty `component` after the switch means the kind is handled but the key is unknown,
// which becomes a PropertyNotFound error. The accessors are dereferenced only under the matching
// kind.
std::optional<Result<Value>> temporal_component(const Value& object, std::string_view key) {
  Component component;
  std::string_view kind;
  switch (object.kind()) {
    case ValueKind::Date:
      kind = "Date";
      component = date_component(object.as_date()->date, key);
      break;
    case ValueKind::LocalDateTime: {
      kind = "LocalDateTime";
      const CivilDateTime& local = object.as_local_datetime()->datetime;
      component = date_component(local.date, key);
      if (!component) component = time_component(local.time, key);
      break;
    }
    case ValueKind::DateTime:
      kind = "DateTime";
      component = datetime_component(*object.as_datetime(), key);
      break;
    case ValueKind::Time: {
      kind = "Time";
      const TimeValue& time = *object.as_time();
      // A Time carries an offset but no zone name, so `timezone` gives the same text as `offset`.
      if (key == "timezone") {
        component = Value::string(offset_text(time.offset));
      } else {
        component = offset_component(time.offset, key);
        if (!component) component = time_component(time.time, key);
      }
      break;
    }
    case ValueKind::LocalTime:
      kind = "LocalTime";
      component = time_component(object.as_local_time()->time, key);
      break;
    case ValueKind::Duration:
      kind = "Duration";
      component = duration_component(*object.as_duration(), key);
      break;
    // The extended date kinds land here too, although is_temporal_kind counts them as temporal.
    default:
      return std::nullopt;
  }
  if (!component) return Result<Value>(std::unexpected(no_such_component(kind, key)));
  return Result<Value>(std::move(*component));
}

}  // namespace tarn
