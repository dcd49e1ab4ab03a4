// time() and localtime(): the statement's time of day, a time text, a map of components, or
// the time of day of another value.
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_functions.h"
#include "executor/functions/temporal_offset.h"
#include "executor/functions/temporal_parsing.h"

namespace tarn {
namespace {

// Builds Time values, which carry an offset in seconds, and LocalTime values, which do not.
// fn_time and fn_localtime choose the path by the argument's kind, and both map forms lay their
// components over an optional base through time_from_components. Only the paths of fn_time deal
// with offsets. There TimeBase keeps the offset optional, so that time_from_map can tell a base at
// offset 0 from a base that has none.
struct TimeBase {
  TimeOfDay time;
  std::optional<std::int32_t> offset;  // none for a base without offset
};

// "time" of the map form: a Time or DateTime brings its offset, a LocalTime or LocalDateTime
// does not. None for any other value.
std::optional<TimeBase> time_base(const Value& value) {
  // The kinds with an offset are tried first: time_part yields only a time of day, so a Time or
  // DateTime that reached it would lose its offset.
  if (const TimeValue* time = value.as_time()) return TimeBase{time->time, time->offset};
  if (const DateTimeValue* datetime = value.as_datetime()) {
    return TimeBase{local_datetime(*datetime).time, datetime->offset};
  }
  if (const auto time = time_part(value)) return TimeBase{*time, std::nullopt};
  return std::nullopt;
}

// Hour, minute, second and sub-second from the map, each defaulting to the base's.
Result<TimeOfDay> time_from_components(const ValueMap& map, const TimeOfDay& base) {
  // A component missing from the map keeps the base's share: a base of 12:34:56 (45296 seconds)
  // with minute 0 in the map asks time_of_day for 12:00:56.
  const std::int64_t hour =
      unsigned_component(integer_component(map, "hour").value_or(base.seconds / 3600));
  const std::int64_t minute =
      unsigned_component(integer_component(map, "minute").value_or(base.seconds / 60 % 60));
  const std::int64_t second =
      unsigned_component(integer_component(map, "second").value_or(base.seconds % 60));
  return time_of_day(hour, minute, second, subsecond_nanos_from_map(map, base.nanos));
}

Result<Value> time_from_text(std::string_view text) {
  // Searches from the end because the zone comes last: "12:34:56+01:00" is cut at index 8 into
  // "12:34:56" and "+01:00".
  const std::size_t split = text.find_last_of("+-Z");
  std::string_view time_text = text;
  // A text without a zone counts as UTC and takes the same path through parse_timezone_offset as a
  // written offset.
  std::string_view zone_text = "+00:00";
  // A time needs at least two bytes before its zone. With a sign at index 0 or 1, as in "+05:00",
  // the whole text goes to parse_time_string, which refuses it.
  if (split != std::string_view::npos && split > 1) {
    time_text = text.substr(0, split);
    zone_text = text[split] == 'Z' ? std::string_view("Z") : text.substr(split);
  }
  const Result<TimeOfDay> time = parse_time_string(time_text);
  if (!time) return std::unexpected(time.error());
  const Result<std::int32_t> offset = parse_timezone_offset(zone_text);
  if (!offset) return std::unexpected(offset.error());
  return Value::time(TimeValue{*time, *offset});
}

Result<Value> time_from_map(const ValueMap& map) {
  TimeBase base;
  const bool has_base = map.contains("time");
  if (has_base) {
    const std::optional<TimeBase> given = time_base(*map.get("time"));
    if (!given) {
      return std::unexpected(QueryError::invalid_argument(
          "time parameter must be a Time, DateTime, LocalTime, or LocalDateTime"));
    }
    base = *given;
  }
  // The offset of the result is the map's "timezone" if given, else the base's own, else 0.
  std::int32_t target = has_base ? base.offset.value_or(0) : 0;
  if (const Value* zone = map.get("timezone")) {
    const std::string* text = zone->as_string();
    if (text == nullptr) {
      return std::unexpected(QueryError::invalid_argument("timezone must be a string"));
    }
    const Result<std::int32_t> offset = parse_timezone_offset(*text);
    if (!offset) return std::unexpected(offset.error());
    target = *offset;
  }
  // The base's time of day is converted only when it has an offset that differs from the target,
  // for example 3600 against 10800 for "+03:00". An hour in the map turns the conversion off, so
  // the base's minutes and seconds are then kept as they are. A base without an offset is not
  // shifted either; it just receives the target. This must come before the components are laid
  // over the base, or given minutes would be shifted too.
  if (base.offset && target != *base.offset && !map.contains("hour")) {
    base.time = convert_time_of_day(base.time, *base.offset, target);
  }
  const Result<TimeOfDay> time = time_from_components(map, base.time);
  if (!time) return std::unexpected(time.error());
  return Value::time(TimeValue{*time, target});
}

Result<Value> localtime_from_map(const ValueMap& map) {
  TimeOfDay base;
  if (map.contains("time")) {
    // Only the time of day is taken from the base, so the offset of a Time or DateTime plays no
    // part, and a "timezone" entry is not read in this form.
    const std::optional<TimeOfDay> given = time_part(*map.get("time"));
    if (!given) {
      return std::unexpected(QueryError::invalid_argument(
          "time parameter must be a LocalTime, Time, DateTime, or LocalDateTime"));
    }
    base = *given;
  }
  const Result<TimeOfDay> time = time_from_components(map, base);
  if (!time) return std::unexpected(time.error());
  return Value::local_time(LocalTimeValue{*time});
}

}  // namespace

Result<Value> fn_time(std::span<Value> arguments) {
  if (arguments.size() > 1) return std::unexpected(takes_zero_or_one("time"));
  if (arguments.empty()) return Value::time(TimeValue{statement_utc_datetime().time, 0});
  const Value& argument = arguments[0];
  switch (argument.kind()) {
    case ValueKind::Null:
      return Value();
    case ValueKind::String:
      return time_from_text(*argument.as_string());
    case ValueKind::Map:
      return time_from_map(*argument.as_map());
    case ValueKind::Time:
      return argument;
    case ValueKind::DateTime: {
      // Both dereferences hold because time_base gives a DateTime a base with its offset set.
      const TimeBase base = *time_base(argument);
      return Value::time(TimeValue{base.time, *base.offset});
    }
    case ValueKind::LocalTime:
    case ValueKind::LocalDateTime:
      // Values without an offset are taken as UTC, and their time of day stays unchanged.
      return Value::time(TimeValue{*time_part(argument), 0});
    default:
      return std::unexpected(QueryError::invalid_argument(
          "time() requires a string, map, Time, DateTime, LocalTime, or LocalDateTime"));
  }
}

Result<Value> fn_localtime(std::span<Value> arguments) {
  if (arguments.size() > 1) return std::unexpected(takes_zero_or_one("localtime"));
  if (arguments.empty()) return Value::local_time(LocalTimeValue{statement_utc_datetime().time});
  const Value& argument = arguments[0];
  switch (argument.kind()) {
    case ValueKind::Null:
      return Value();
    case ValueKind::String: {
      // The text goes directly to the time parser, with no zone split off as in time(), so
      // "12:00+01:00" is an error here.
      const Result<TimeOfDay> time = parse_time_string(*argument.as_string());
      if (!time) return std::unexpected(time.error());
      return Value::local_time(LocalTimeValue{*time});
    }
    case ValueKind::Map:
      return localtime_from_map(*argument.as_map());
    case ValueKind::Time:
    case ValueKind::LocalTime:
    case ValueKind::DateTime:
    case ValueKind::LocalDateTime:
      return Value::local_time(LocalTimeValue{*time_part(argument)});
    default:
      return std::unexpected(QueryError::invalid_argument(
          "localtime() requires a string, map, LocalTime, Time, DateTime, or LocalDateTime"));
  }
}

}  // namespace tarn
