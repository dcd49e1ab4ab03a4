// Shared pieces of the temporal constructors.
#include "executor/functions/temporal_common.h"

#include <chrono>

#include "executor/functions/statement_clock.h"
#include "result/calendar.h"
#include "result/text_format.h"

namespace tarn {

CivilDateTime statement_utc_datetime() {
  const UtcInstant now = current_statement_time();
  // The clock's range (years 1678 to 2262) lies well inside the ordinary year range.
  return datetime_from_nanos(now.time_since_epoch().count()).value_or(CivilDateTime{});
}

// An absent key and a non-integer value give the same empty result. A caller that must tell them
// apart asks map.contains() first, as date_from_base does for "ordinalDay" and "quarter".
std::optional<std::int64_t> integer_component(const ValueMap& map, std::string_view key) {
  const Value* value = map.get(key);
  if (value == nullptr) return std::nullopt;
  if (const std::int64_t* integer = value->as_integer()) return *integer;
  return std::nullopt;
}

std::int64_t unsigned_component(std::int64_t given) {
  // Only negatives that fit a signed 32-bit field wrap: -5 becomes 4294967291. A value below
  // INT32_MIN stays negative, so a lower bound check still catches it.
  if (given < 0 && given >= INT32_MIN) return given + (std::int64_t{1} << 32);
  return given;
}

__int128 subsecond_nanos_from_map(const ValueMap& map, __int128 fallback) {
  // Presence of a key decides here, not its type: a map whose only sub-second key is a
  // "millisecond" holding a string gives 0, not the fallback.
  if (!map.contains("millisecond") && !map.contains("microsecond") && !map.contains("nanosecond")) {
    return fallback;
  }
  // The parts add up without limits of their own: 1 ms, 2 us and 3 ns give 1,002,003, and 1500 ms
  // gives 1,500,000,000, which time_of_day takes only at second 59. 128 bits are needed because a
  // large 64-bit millisecond count times 1,000,000 would overflow.
  const __int128 sum = __int128{integer_component(map, "millisecond").value_or(0)} * 1'000'000 +
                       __int128{integer_component(map, "microsecond").value_or(0)} * 1'000 +
                       integer_component(map, "nanosecond").value_or(0);
  // The wrap applies to the sum, so 1 ms with -1 us is a plain 999,000, while a total of -1
  // becomes 4294967295 and fails the nanosecond limit in time_of_day.
  if (sum < 0 && sum >= INT32_MIN) return sum + (__int128{1} << 32);
  return sum;
}

std::optional<CivilDate> date_part(const Value& value) {
  if (const DateValue* date = value.as_date()) return date->date;
  if (const LocalDateTimeValue* local = value.as_local_datetime()) return local->datetime.date;
  // A DateTime stores its UTC reading, so its date must go through local_datetime: 23:30 UTC at an
  // offset of one hour ahead belongs to the next day.
  if (const DateTimeValue* datetime = value.as_datetime()) return local_datetime(*datetime).date;
  return std::nullopt;
}

std::optional<TimeOfDay> time_part(const Value& value) {
  // The offset of a Time is dropped here; a caller that needs it has to read it from the value
  // itself.
  if (const TimeValue* time = value.as_time()) return time->time;
  if (const LocalTimeValue* time = value.as_local_time()) return time->time;
  if (const auto datetime = datetime_part(value)) return datetime->time;
  return std::nullopt;
}

std::optional<CivilDateTime> datetime_part(const Value& value) {
  if (const LocalDateTimeValue* local = value.as_local_datetime()) return local->datetime;
  if (const DateTimeValue* datetime = value.as_datetime()) return local_datetime(*datetime);
  return std::nullopt;
}

std::string number_text(__int128 value) {
  std::string out;
  append_int128(out, value);
  return out;
}

QueryError takes_zero_or_one(std::string_view function) {
  return QueryError::invalid_argument(std::string(function) + "() takes 0 or 1 arguments");
}

QueryError invalid_date_error(__int128 year, __int128 month, __int128 day) {
  return QueryError::invalid_argument("Invalid date: year=" + number_text(year) + ", month=" +
                                      number_text(month) + ", day=" + number_text(day));
}

QueryError invalid_time_error(__int128 hour, __int128 minute, __int128 second, __int128 nanos) {
  return QueryError::invalid_argument(
      "Invalid time: hour=" + number_text(hour) + ", minute=" + number_text(minute) +
      ", second=" + number_text(second) + ", nanosecond=" + number_text(nanos));
}

QueryError day_of_week_error(__int128 day_of_week) {
  return QueryError::invalid_argument("dayOfWeek must be 1-7, got " + number_text(day_of_week));
}

Result<TimeOfDay> time_of_day(std::int64_t hour, std::int64_t minute, std::int64_t second,
                              __int128 nanos) {
  // Second 59 alone opens the leap range, whatever the hour and minute are.
  const __int128 nanos_limit = second == 59 ? 1'999'999'999 : 999'999'999;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      nanos < 0 || nanos > nanos_limit) {
    return std::unexpected(invalid_time_error(hour, minute, second, nanos));
  }
  // The checks above keep the product small and the casts exact: 23:59:59 gives 86399. A leap
  // second stays in the nanoseconds, so the seconds never reach a full day.
  return TimeOfDay{static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second),
                   static_cast<std::uint32_t>(nanos)};
}

TimeOfDay convert_time_of_day(const TimeOfDay& time, std::int32_t from_offset,
                              std::int32_t to_offset) {
  // The remainder keeps the sign of the dividend, hence the correction below: 01:00 moved from
  // offset 7200 to 0 is 3600 - 7200 = -3600, which becomes 82800, or 23:00. The change of day is
  // not reported, so a caller that also holds a date must move it separately.
  std::int64_t seconds =
      (std::int64_t{time.seconds} + to_offset - from_offset) % std::int64_t{kSecondsPerDay};
  if (seconds < 0) seconds += kSecondsPerDay;
  // A leap second only survives the move when it lands on a :59 again.
  if (time.nanos >= kNanosPerSecond && seconds % 60 != 59) return time;
  return TimeOfDay{static_cast<std::uint32_t>(seconds), time.nanos};
}

std::optional<CivilDate> ordinary_civil_date(__int128 year, __int128 month, __int128 day) {
  // All bounds are tested at full width before the narrowing casts, and days_in_month is asked
  // only about a month from 1 to 12.
  if (year < kMinDateYear || year > kMaxDateYear || month < 1 || month > 12 || day < 1) {
    return std::nullopt;
  }
  const auto y = static_cast<std::int64_t>(year);
  const auto m = static_cast<std::uint32_t>(month);
  if (day > days_in_month(y, m)) return std::nullopt;
  return CivilDate{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m),
                   static_cast<std::uint8_t>(day)};
}

}  // namespace tarn
