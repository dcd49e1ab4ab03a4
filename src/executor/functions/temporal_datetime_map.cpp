// The map form of datetime(): a base (a date-time, a date, or 1 January of the statement's
// year), the components that replace parts of it, and the offset or zone it ends up in.
#include <memory>
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_date_builders.h"
#include "executor/functions/temporal_functions.h"
#include "executor/functions/temporal_offset.h"
#include "executor/functions/temporal_zone.h"

namespace tarn {
namespace {

// Builds a DateTime from a map in three steps: base_of collects defaults from the "datetime",
// "date" and "time" entries, single components then replace parts of them, and the resulting local
// date-time is shifted to UTC. The last step uses the rules of a named zone, from "timezone" or
// inherited from the base, or else a fixed offset. The base's offset matters twice: as the default
// for the result, and as the starting point when "timezone" asks for a different one.
struct DateTimeBase {
  std::optional<CivilDate> date;  // none without "datetime", "date" or "time"
  TimeOfDay time;
  std::int32_t offset = 0;
  // Tells a base at offset 0 from a base without any offset; only the former has its time
  // converted when "timezone" is given.
  bool has_offset = false;
  std::shared_ptr<const std::string> zone_name;
};

QueryError invalid(std::string text) { return QueryError::invalid_argument(std::move(text)); }

Result<DateTimeBase> base_of(const ValueMap& map) {
  DateTimeBase base;
  if (const Value* given = map.get("datetime")) {
    if (const DateTimeValue* datetime = given->as_datetime()) {
      const CivilDateTime local = local_datetime(*datetime);
      base = {local.date, local.time, datetime->offset, true, datetime->timezone_name};
    } else if (const LocalDateTimeValue* local = given->as_local_datetime()) {
      base.date = local->datetime.date;
      base.time = local->datetime.time;
    } else {
      return std::unexpected(invalid("datetime parameter must be a DateTime or LocalDateTime"));
    }
  } else if (const Value* date = map.get("date")) {
    // Only the date is taken: a DateTime passed as "date" adds neither its time nor its offset.
    base.date = date_part(*date);
    if (!base.date) {
      return std::unexpected(invalid("date parameter must be a Date, DateTime, or LocalDateTime"));
    }
  }
  // Read after "datetime" so that it overrides that entry's time of day; a value without an offset
  // leaves the earlier offset in place.
  if (const Value* time = map.get("time")) {
    if (const DateTimeValue* datetime = time->as_datetime()) {
      base.time = local_datetime(*datetime).time;
      base.offset = datetime->offset;
      base.zone_name = datetime->timezone_name;
      base.has_offset = true;
    } else if (const TimeValue* with_offset = time->as_time()) {
      base.time = with_offset->time;
      base.offset = with_offset->offset;
      base.has_offset = true;
    } else if (const auto local_time = time_part(*time)) {
      base.time = *local_time;
    } else {
      return std::unexpected(
          invalid("time parameter must be a Time, LocalTime, DateTime, or LocalDateTime"));
    }
    // A base given by "time" alone still counts as a base for the date rules.
    if (!base.date) base.date = CivilDate{statement_utc_datetime().date.year, 1, 1};
  }
  return base;
}

// The instant of a local date-time in a named zone, with its offset and name.
Result<Value> resolve_in_zone(const CivilDateTime& local, ZoneHandle zone,
                              std::shared_ptr<const std::string> name) {
  const LocalOffsets offsets = zone_offsets_for_local(zone, local);
  if (offsets.count == 0)
    return std::unexpected(invalid("Invalid datetime for timezone (DST gap)"));
  // A local time that occurs twice is not refused: the first of its two offsets is used. The
  // messages below are reached only when the shift to UTC leaves the range.
  const std::optional<CivilDateTime> utc = checked_add_seconds(local, -__int128{offsets.first});
  if (!utc) {
    return std::unexpected(invalid(offsets.count == 2
                                       ? "Ambiguous datetime during DST transition"
                                       : "Ambiguous or invalid datetime for timezone"));
  }
  return Value::datetime(DateTimeValue{*utc, offsets.first, std::move(name)});
}

}  // namespace

Result<Value> datetime_from_map(const ValueMap& map) {
  Result<DateTimeBase> base = base_of(map);
  if (!base) return std::unexpected(base.error());
  const Result<CivilDate> date = date_for_datetime_map(map, base->date);
  if (!date) return std::unexpected(date.error());
  // Components missing from the map come from the base's second of the day: 37,815 gives hour 10,
  // minute 630 % 60 = 30 and second 15.
  const std::int64_t hour =
      unsigned_component(integer_component(map, "hour").value_or(base->time.seconds / 3600));
  const std::int64_t minute =
      unsigned_component(integer_component(map, "minute").value_or(base->time.seconds / 60 % 60));
  const std::int64_t second =
      unsigned_component(integer_component(map, "second").value_or(base->time.seconds % 60));
  Result<TimeOfDay> time =
      time_of_day(hour, minute, second, subsecond_nanos_from_map(map, base->time.nanos));
  if (!time) return std::unexpected(time.error());

  const Value* zone_value = map.get("timezone");
  const bool has_base_datetime = map.contains("datetime") || map.contains("time");
  std::int32_t target = has_base_datetime ? base->offset : 0;
  if (zone_value != nullptr) {
    const std::string* zone_text = zone_value->as_string();
    if (zone_text == nullptr) return std::unexpected(invalid("timezone must be a string"));
    const Result<std::int32_t> offset = parse_timezone_offset(*zone_text);
    if (!offset) return std::unexpected(offset.error());
    target = *offset;
    if (base->zone_name) {
      // The base zone's offset on that date, read at noon local time.
      if (const auto base_zone = find_zone(*base->zone_name)) {
        // The components may have moved the date across a clock change, so the recorded offset can
        // be stale: a July base in Europe/Paris has +02:00, but with month 1 the zone gives
        // +01:00. If the zone gives no offset here, the recorded one stays.
        const LocalOffsets noon =
            zone_offsets_for_local(*base_zone, CivilDateTime{*date, {12 * 3600, 0}});
        if (noon.count > 0) base->offset = noon.first;
      }
    }
    // Keeps the moment rather than the clock reading: 10:00 from a base at +02:00 becomes 13:00
    // for "+05:00". Replaced components are converted too, since `time` already holds them, while
    // the date stays as chosen above.
    if (base->has_offset && target != base->offset && time->nanos < 2 * kNanosPerSecond) {
      *time = convert_time_of_day(*time, base->offset, target);
    }
  }
  const CivilDateTime local{*date, *time};
  if (zone_value != nullptr && !looks_like_offset(*zone_value->as_string())) {
    // NAMED ZONES: the text parsed above as a zone name, so the database knows it.
    const std::string& name = *zone_value->as_string();
    const std::optional<ZoneHandle> zone = find_zone(name);
    if (!zone) return std::unexpected(invalid("Invalid timezone offset: " + name));
    return resolve_in_zone(local, *zone, std::make_shared<const std::string>(name));
  }
  // The inherited zone is resolved again for the new local date-time instead of reusing the base's
  // offset, which may not apply on that date.
  if (zone_value == nullptr && base->zone_name) {
    const std::optional<ZoneHandle> zone = find_zone(*base->zone_name);
    if (!zone) return std::unexpected(invalid("Invalid timezone offset: " + *base->zone_name));
    return resolve_in_zone(local, *zone, base->zone_name);
  }
  // Fixed offsets end here, and the result has no zone name, even if the base had one that an
  // offset text replaced.
  const std::optional<CivilDateTime> utc = checked_add_seconds(local, -__int128{target});
  if (!utc) return std::unexpected(invalid("Ambiguous or invalid datetime for timezone"));
  return Value::datetime(DateTimeValue{*utc, target, nullptr});
}

}  // namespace tarn
