// localdatetime(): the statement's UTC date and time, a date-time text (extended years
// included), a map of components, or the local reading of another date-time.
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_date_builders.h"
#include "executor/functions/temporal_format.h"
#include "executor/functions/temporal_functions.h"
#include "executor/functions/temporal_parsing.h"

namespace tarn {
namespace {

// Builds a local date-time from whichever argument form arrives, with fn_localdatetime choosing
// the path by the argument's kind. Texts go through the fixed formats first and then through the
// general date and time parsers, whose results combine joins. Maps start from an optional base
// date and time and lay single components over it. Only the text path can create an extended
// date-time; the map path always builds an ordinary one.
QueryError invalid(std::string text) { return QueryError::invalid_argument(std::move(text)); }

// A Date gives a LocalDateTime, an ExtendedDate an ExtendedLocalDateTime.
Value combine(const Value& date, const TimeOfDay& time) {
  if (const DateValue* ordinary = date.as_date()) {
    return Value::local_datetime(LocalDateTimeValue{{ordinary->date, time}});
  }
  ExtendedLocalDateTimeValue extended;
  // The dereference relies on the caller: the value comes from parse_date_string, which yields a
  // Date or an ExtendedDate and nothing else.
  extended.date = *date.as_extended_date();
  // 45296 seconds, for example, split into hour 12, minute 34 and second 56.
  extended.hour = static_cast<std::uint8_t>(time.seconds / 3600);
  extended.minute = static_cast<std::uint8_t>(time.seconds / 60 % 60);
  extended.second = static_cast<std::uint8_t>(time.seconds % 60);
  extended.nanosecond = time.nanos;
  if (time.nanos >= kNanosPerSecond) {  // a leap second is written as second 60 here too
    extended.second = 60;
    extended.nanosecond -= kNanosPerSecond;
  }
  return Value::extended_local_datetime(extended);
}

Result<Value> localdatetime_from_text(std::string_view text) {
  // Each format must fit the whole text, so week dates, compact times and years outside the
  // ordinary range fall through to the split below. "2020-W01-1T10" fails here at the W, where %m
  // needs a digit.
  for (std::string_view format : {"%Y-%m-%dT%H:%M:%S%.f", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%dT%H:%M"}) {
    if (const auto parsed = parse_with_format(text, format)) {
      return Value::local_datetime(LocalDateTimeValue{*parsed});
    }
  }
  // Without a "T" the position is npos and substr keeps the whole text, so a lone date is accepted
  // with a default time. A text that ends in "T" leaves an empty time, which parse_time_string
  // refuses.
  const std::size_t t = text.find('T');
  const Result<Value> date = parse_date_string(text.substr(0, t));
  if (!date) return std::unexpected(date.error());
  if (t == std::string_view::npos) return combine(*date, TimeOfDay{});
  const Result<TimeOfDay> time = parse_time_string(text.substr(t + 1));
  if (!time) return std::unexpected(time.error());
  return combine(*date, *time);
}

Result<Value> localdatetime_from_map(const ValueMap& map) {
  std::optional<CivilDate> base_date;
  TimeOfDay time;
  // "datetime" takes precedence: when it is present, a "date" entry is not looked at. "time" is
  // read afterwards and replaces the time that "datetime" brought.
  if (const Value* given = map.get("datetime")) {
    const std::optional<CivilDateTime> local = datetime_part(*given);
    if (!local) {
      return std::unexpected(invalid("datetime parameter must be a LocalDateTime or DateTime"));
    }
    base_date = local->date;
    time = local->time;
  } else if (const Value* date = map.get("date")) {
    base_date = date_part(*date);
    if (!base_date) {
      return std::unexpected(invalid("date parameter must be a Date, DateTime, or LocalDateTime"));
    }
  }
  if (const Value* given = map.get("time")) {
    const std::optional<TimeOfDay> time_of = time_part(*given);
    if (!time_of) {
      return std::unexpected(
          invalid("time parameter must be a Time, LocalTime, DateTime, or LocalDateTime"));
    }
    time = *time_of;
  }
  const Result<CivilDate> date = date_for_datetime_map(map, base_date);
  if (!date) return std::unexpected(date.error());
  // Each component falls back to its share of the base time: a base of 10:20:30 (37230 seconds)
  // with minute 5 in the map asks time_of_day for 10:05:30.
  const std::int64_t hour =
      unsigned_component(integer_component(map, "hour").value_or(time.seconds / 3600));
  const std::int64_t minute =
      unsigned_component(integer_component(map, "minute").value_or(time.seconds / 60 % 60));
  const std::int64_t second =
      unsigned_component(integer_component(map, "second").value_or(time.seconds % 60));
  const Result<TimeOfDay> result_time =
      time_of_day(hour, minute, second, subsecond_nanos_from_map(map, time.nanos));
  if (!result_time) return std::unexpected(result_time.error());
  return Value::local_datetime(LocalDateTimeValue{{*date, *result_time}});
}

}  // namespace

Result<Value> fn_localdatetime(std::span<Value> arguments) {
  if (arguments.size() > 1) return std::unexpected(takes_zero_or_one("localdatetime"));
  if (arguments.empty()) {
    return Value::local_datetime(LocalDateTimeValue{statement_utc_datetime()});
  }
  const Value& argument = arguments[0];
  switch (argument.kind()) {
    case ValueKind::Null:
      return Value();
    case ValueKind::String:
      return localdatetime_from_text(*argument.as_string());
    case ValueKind::Map:
      return localdatetime_from_map(*argument.as_map());
    case ValueKind::LocalDateTime:
      return argument;
    case ValueKind::DateTime:
      return Value::local_datetime(LocalDateTimeValue{*datetime_part(argument)});
    // A plain Date ends here as an error, although the map form takes one under "date".
    default:
      return std::unexpected(
          invalid("localdatetime() requires a string, map, LocalDateTime, or DateTime"));
  }
}

}  // namespace tarn
