// The six truncation functions: each checks its arguments, converts its temporal argument as
// its name says and hands it to the kind-specific operations of temporal_truncate_units.cpp.
#include "executor/functions/temporal_truncate.h"

#include "executor/functions/families.h"
#include "executor/functions/registry.h"
#include "executor/functions/temporal_offset.h"

namespace tarn {
namespace {

// Turns a call with a unit, a temporal value and an optional override map into a truncated value
// of the kind its function promises. The table at the end registers one instance of
// truncate_function per Target and set of messages. A call passes the unit, map, null and kind
// checks there, in that order, and truncate_to then picks a conversion from the Target and the
// argument's kind. The conversions dereference the value's typed accessors without testing them,
// so they rely on accepts having refused other kinds first. Errors from the unit-specific
// operations are passed up unchanged.
enum class Target { Same, Date, DateTime, LocalDateTime, Time, LocalTime };

// The messages of one function's argument checks (the count is checked by the registry).
struct Messages {
  std::string_view unit_not_string;
  std::string_view map_not_map;
  // Each set below ends this text in a space, because truncate_function appends the type name
  // directly.
  std::string_view refused;  // followed by the argument's type name
};

constexpr std::string_view kTruncateCount =
    "truncate() requires 2 or 3 arguments: unit, temporal value, and optional map";
// A Messages constant is passed to truncate_function as a reference template argument, which
// requires static storage; it must not become an automatic variable.
constexpr Messages kTruncate = {"truncate() first argument must be a string unit",
                                "truncate() third argument must be a map",
                                "truncate() requires a temporal value, got "};

// The namespaced five share the texts of their unit and map checks.
constexpr std::string_view kUnitNotString = "First argument must be a string unit";
constexpr std::string_view kMapNotMap = "Third argument must be a map";
constexpr Messages kDateTruncate = {kUnitNotString, kMapNotMap,
                                    "date.truncate() requires a temporal value, got "};
constexpr Messages kDateTimeTruncate = {kUnitNotString, kMapNotMap,
                                        "datetime.truncate() requires a temporal value, got "};
constexpr Messages kLocalDateTimeTruncate = {
    kUnitNotString, kMapNotMap, "localdatetime.truncate() requires a temporal value, got "};
constexpr Messages kTimeTruncate = {kUnitNotString, kMapNotMap,
                                    "time.truncate() requires a temporal value, got "};
constexpr Messages kLocalTimeTruncate = {kUnitNotString, kMapNotMap,
                                         "localtime.truncate() requires a temporal value, got "};

// Copies the text, so a view of a temporary string will do, as truncate_function passes for a
// refused kind.
QueryError message(std::string_view text) {
  return QueryError::invalid_argument(std::string(text));
}

Value date_value(const CivilDate& date) { return Value::date(DateValue{date}); }
Value local_datetime_value(const CivilDateTime& local) {
  return Value::local_datetime(LocalDateTimeValue{local});
}

// Zone path A: a date truncated and overridden, at 00:00:00 with the time overrides, given the
// map's zone or else UTC without a name.
Result<Value> datetime_from_date(std::string_view unit, const CivilDate& date,
                                 const ValueMap& overrides) {
  // truncate_date takes date units only, so a unit such as "hour" fails here with the message for
  // "date", before the time overrides or the zone are looked at.
  const auto truncated = truncate_date(unit, date, overrides);
  if (!truncated) return std::unexpected(truncated.error());
  const auto midnight = apply_time_overrides(TimeOfDay{}, overrides);
  if (!midnight) return std::unexpected(midnight.error());
  // The fallback of offset 0 and no name applies when the map has no "timezone" key;
  // attach_timezone reads the date and time as wall-clock time in the zone it settles on.
  const auto zoned = attach_timezone({*truncated, *midnight}, overrides, 0, nullptr);
  if (!zoned) return std::unexpected(zoned.error());
  return Value::datetime(*zoned);
}

// time.truncate's zone step: any "timezone" text, names included, is read as an offset (a
// name at the statement instant), before the unit is examined.
Result<std::int32_t> time_target_offset(const ValueMap& overrides, std::int32_t offset) {
  const Value* zone = overrides.get("timezone");
  if (zone == nullptr) return offset;
  const std::string* text = zone->as_string();
  if (text == nullptr) return std::unexpected(message("timezone must be a string"));
  return parse_timezone_offset(*text);
}

Result<Value> time_result(std::string_view unit, const TimeOfDay& time, std::int32_t offset,
                          const ValueMap& overrides) {
  // Resolved first, so a bad "timezone" is reported ahead of a bad unit or a bad time override.
  const auto target = time_target_offset(overrides, offset);
  if (!target) return std::unexpected(target.error());
  const auto truncated = truncate_time_of_day(unit, time, overrides, "time");
  if (!truncated) return std::unexpected(truncated.error());
  // The new offset replaces the old one without moving the clock: 14:35 at +02:00, cut to the hour
  // with "timezone" "+05:00", becomes 14:00 at +05:00.
  return Value::time(TimeValue{*truncated, *target});
}

Result<Value> local_time_result(std::string_view unit, const TimeOfDay& time,
                                const ValueMap& overrides) {
  const auto truncated = truncate_time_of_day(unit, time, overrides, "localtime");
  if (!truncated) return std::unexpected(truncated.error());
  return Value::local_time(LocalTimeValue{*truncated});
}

// `truncate`: the result keeps the kind of the temporal argument.
Result<Value> truncate_same_kind(std::string_view unit, const Value& temporal,
                                 const ValueMap& overrides) {
  switch (temporal.kind()) {
    case ValueKind::Date: {
      const auto date = truncate_date(unit, temporal.as_date()->date, overrides);
      if (!date) return std::unexpected(date.error());
      return date_value(*date);
    }
    case ValueKind::DateTime: {
      const auto datetime = truncate_datetime(unit, *temporal.as_datetime(), overrides);
      if (!datetime) return std::unexpected(datetime.error());
      return Value::datetime(*datetime);
    }
    case ValueKind::LocalDateTime: {
      const auto local =
          truncate_localdatetime(unit, temporal.as_local_datetime()->datetime, overrides);
      if (!local) return std::unexpected(local.error());
      return local_datetime_value(*local);
    }
    case ValueKind::Time: {
      const TimeValue& time = *temporal.as_time();
      // This path does not read the map's "timezone" key, unlike time_result: the argument's own
      // offset goes into the result.
      const auto truncated = truncate_time_of_day(unit, time.time, overrides, "time");
      if (!truncated) return std::unexpected(truncated.error());
      return Value::time(TimeValue{*truncated, time.offset});
    }
    case ValueKind::LocalTime:
      return local_time_result(unit, temporal.as_local_time()->time, overrides);
    default:
      // Reaching this is undefined behaviour, so a kind newly admitted by accepts for Target::Same
      // needs its own case above.
      std::unreachable();
  }
}

Result<Value> truncate_to(Target target, std::string_view unit, const Value& temporal,
                          const ValueMap& overrides) {
  const ValueKind kind = temporal.kind();
  switch (target) {
    case Target::Same:
      return truncate_same_kind(unit, temporal, overrides);
    case Target::Date: {
      // The last arm takes whatever is neither Date nor DateTime to be a LocalDateTime, which
      // holds because accepts lets just those three through for this target. For a DateTime the
      // calendar date is that of its local time, not of UTC.
      const CivilDate date = kind == ValueKind::Date ? temporal.as_date()->date
                             : kind == ValueKind::DateTime
                                 ? local_datetime(*temporal.as_datetime()).date
                                 : temporal.as_local_datetime()->datetime.date;
      const auto truncated = truncate_date(unit, date, overrides);
      if (!truncated) return std::unexpected(truncated.error());
      return date_value(*truncated);
    }
    case Target::DateTime: {
      // A bare date has no time to cut, so this path accepts date units only; "hour" is an error
      // here, whereas localdatetime.truncate accepts it for the same date.
      if (kind == ValueKind::Date)
        return datetime_from_date(unit, temporal.as_date()->date, overrides);
      // The same-kind path keeps the argument's own offset and zone name when the map has no
      // "timezone", where the other two kinds fall back to offset 0.
      if (kind == ValueKind::DateTime) return truncate_same_kind(unit, temporal, overrides);
      const CivilDateTime& local = temporal.as_local_datetime()->datetime;
      // An unknown unit is not a date unit either, so it falls through to truncate_localdatetime,
      // which rejects it with the message for "localdatetime".
      if (is_date_truncation_unit(unit)) return datetime_from_date(unit, local.date, overrides);
      const auto truncated = truncate_localdatetime(unit, local, overrides);
      if (!truncated) return std::unexpected(truncated.error());
      const auto zoned = attach_timezone(*truncated, overrides, 0, nullptr);
      if (!zoned) return std::unexpected(zoned.error());
      return Value::datetime(*zoned);
    }
    case Target::LocalDateTime: {
      // A date is widened to midnight before truncation, so time units work on it too: "hour" on
      // 2024-05-17 gives 2024-05-17T00:00.
      const CivilDateTime local =
          kind == ValueKind::Date       ? CivilDateTime{temporal.as_date()->date, TimeOfDay{}}
          : kind == ValueKind::DateTime ? local_datetime(*temporal.as_datetime())
                                        : temporal.as_local_datetime()->datetime;
      const auto truncated = truncate_localdatetime(unit, local, overrides);
      if (!truncated) return std::unexpected(truncated.error());
      return local_datetime_value(*truncated);
    }
    case Target::Time:
      switch (kind) {
        case ValueKind::DateTime: {
          const DateTimeValue& datetime = *temporal.as_datetime();
          // The wall-clock time travels with the date-time's numeric offset; its zone name has no
          // place in a TimeValue and is dropped.
          return time_result(unit, local_datetime(datetime).time, datetime.offset, overrides);
        }
        case ValueKind::LocalDateTime:
          return time_result(unit, temporal.as_local_datetime()->datetime.time, 0, overrides);
        case ValueKind::Time:
          return time_result(unit, temporal.as_time()->time, temporal.as_time()->offset, overrides);
        // LocalTime is the one kind left here, since accepts refuses Date for this target. Like
        // LocalDateTime, it carries no offset and starts from 0.
        default:
          return time_result(unit, temporal.as_local_time()->time, 0, overrides);
      }
    case Target::LocalTime: {
      // An offset, where the argument has one, is discarded without shifting the clock: 14:35 at
      // +02:00 enters truncation as 14:35.
      const TimeOfDay time =
          kind == ValueKind::DateTime        ? local_datetime(*temporal.as_datetime()).time
          : kind == ValueKind::LocalDateTime ? temporal.as_local_datetime()->datetime.time
          : kind == ValueKind::Time          ? temporal.as_time()->time
                                             : temporal.as_local_time()->time;
      return local_time_result(unit, time, overrides);
    }
  }
  std::unreachable();
}

// Which kinds each function takes: dates and date-times into the date kinds, times and
// date-times into the time kinds; `truncate` takes all five.
bool accepts(Target target, ValueKind kind) {
  // The two groups overlap in DateTime and LocalDateTime, which hold both a date and a time. The
  // pointer reads and last-arm assumptions in truncate_to depend on these lists, so widen them
  // together.
  const bool dated =
      kind == ValueKind::Date || kind == ValueKind::DateTime || kind == ValueKind::LocalDateTime;
  const bool timed = kind == ValueKind::Time || kind == ValueKind::LocalTime ||
                     kind == ValueKind::DateTime || kind == ValueKind::LocalDateTime;
  switch (target) {
    case Target::Same:
      return dated || timed;
    case Target::Date:
    case Target::DateTime:
    case Target::LocalDateTime:
      return dated;
    case Target::Time:
    case Target::LocalTime:
      return timed;
  }
  std::unreachable();
}

// The order of the checks decides which error a call with several faults reports: a unit that is
// not a string fails even if the temporal is null, and a third argument that is not a map fails
// before the temporal's kind is examined.
template <Target kTarget, const Messages& kMessages>
Result<Value> truncate_function(std::span<Value> arguments, const FunctionEntry& /*self*/) {
  // Indexing 0 and 1 unchecked is sound because the registry has already held the count to 2 or 3.
  const std::string* unit = arguments[0].as_string();
  if (unit == nullptr) return std::unexpected(message(kMessages.unit_not_string));
  // An empty map stands in for the missing third argument, so the operations below can take a
  // reference in every case; the pointer also spares a copy of the caller's map.
  static const ValueMap kNoOverrides;
  const ValueMap* overrides = &kNoOverrides;
  if (arguments.size() == 3) {
    overrides = arguments[2].as_map();
    if (overrides == nullptr) return std::unexpected(message(kMessages.map_not_map));
  }
  const Value& temporal = arguments[1];
  // Must come before the kind check, as accepts admits just the five temporal kinds and would turn
  // a null into an error.
  if (temporal.is_null()) return Value();
  if (!accepts(kTarget, temporal.kind())) {
    return std::unexpected(
        message(std::string(kMessages.refused) + std::string(type_name(temporal))));
  }
  return truncate_to(kTarget, *unit, temporal, *overrides);
}

// A null temporal gives null only after the unit and the map are checked: the bodies see it.
constexpr NullArguments kNull = NullArguments::ReachBody;

// NullArguments::ReachBody has to stay on each row, because truncate_function itself decides what
// a null means. `truncate` brings its own count message, the namespaced five do not.
constexpr FunctionEntry kTruncateFunctions[] = {
    {"truncate", "truncate", counted(2, 3, kTruncateCount), kNull,
     truncate_function<Target::Same, kTruncate>},
    {"date.truncate", "date.truncate", one_of(2, 3), kNull,
     truncate_function<Target::Date, kDateTruncate>},
    {"datetime.truncate", "datetime.truncate", one_of(2, 3), kNull,
     truncate_function<Target::DateTime, kDateTimeTruncate>},
    {"localdatetime.truncate", "localdatetime.truncate", one_of(2, 3), kNull,
     truncate_function<Target::LocalDateTime, kLocalDateTimeTruncate>},
    {"time.truncate", "time.truncate", one_of(2, 3), kNull,
     truncate_function<Target::Time, kTimeTruncate>},
    {"localtime.truncate", "localtime.truncate", one_of(2, 3), kNull,
     truncate_function<Target::LocalTime, kLocalTimeTruncate>},
};

}  // namespace

// A further function needs a row in the table, a Messages constant and, for a new Target, a case
// in both accepts and truncate_to.
void register_truncate_functions(FunctionRegistry& registry) {
  registry.add_family(kTruncateFunctions);
}

}  // namespace tarn
