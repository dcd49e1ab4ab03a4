// The time from a first temporal value to a second, as a duration. All differences are formed
// in 128 bits, so no pair of values overflows on the way; a result field that does not fit
// its 64 bits is refused.
#include <optional>
#include <string>

#include "executor/functions/families.h"
#include "executor/functions/registry.h"
#include "result/calendar.h"
#include "result/duration_math.h"
#include "result/time_zones.h"

namespace tarn {
namespace {

constexpr __int128 kNanosPerDay = __int128{kSecondsPerDay} * kNanosPerSecond;

// The date and the time of day a value is compared by; either may be absent.
struct Components {
  std::optional<CivilDate> date;
  std::optional<TimeOfDay> time;
};

// The local reading, or with `utc` the UTC one (a Time less its offset, a DateTime's UTC
// date-time). None for kinds without components, the extended kinds among them.
std::optional<Components> temporal_components(const Value& value, bool utc) {
  switch (value.kind()) {
    case ValueKind::Date:
      return Components{value.as_date()->date, std::nullopt};
    case ValueKind::Time: {
      const TimeValue& time = *value.as_time();
      if (!utc) return Components{std::nullopt, time.time};
      const std::int64_t seconds =
          (std::int64_t{time.time.seconds} - time.offset) % kSecondsPerDay + kSecondsPerDay;
      return Components{
          std::nullopt,
          TimeOfDay{static_cast<std::uint32_t>(seconds % kSecondsPerDay), time.time.nanos}};
    }
    case ValueKind::LocalTime:
      return Components{std::nullopt, value.as_local_time()->time};
    case ValueKind::DateTime: {
      const DateTimeValue& datetime = *value.as_datetime();
      const CivilDateTime reading = utc ? datetime.datetime : local_datetime(datetime);
      return Components{reading.date, reading.time};
    }
    case ValueKind::LocalDateTime: {
      const CivilDateTime& local = value.as_local_datetime()->datetime;
      return Components{local.date, local.time};
    }
    default:
      return std::nullopt;
  }
}

bool is_zoned_kind(ValueKind kind) {
  return kind == ValueKind::Time || kind == ValueKind::DateTime;
}

struct ComponentPair {
  Components first;
  Components second;
};

// Both values' components, read in UTC when both carry an offset; the first is read (and
// refused) before the second.
Result<ComponentPair> read_components(const Value& first, const Value& second) {
  const bool utc = is_zoned_kind(first.kind()) && is_zoned_kind(second.kind());
  const auto a = temporal_components(first, utc);
  if (!a) {
    return std::unexpected(QueryError::invalid_argument("Cannot compute duration from " +
                                                        std::string(type_name(first))));
  }
  const auto b = temporal_components(second, utc);
  if (!b) {
    return std::unexpected(QueryError::invalid_argument("Cannot compute duration to " +
                                                        std::string(type_name(second))));
  }
  return ComponentPair{*a, *b};
}

__int128 time_nanos(const std::optional<TimeOfDay>& time) {
  if (!time) return 0;
  return __int128{time->seconds} * kNanosPerSecond + time->nanos;
}

// A dated side as nanoseconds since the epoch, 00:00:00 when it has no time.
__int128 side_nanos(const CivilDate& date, const std::optional<TimeOfDay>& time) {
  return days_from_civil(date) * kNanosPerDay + time_nanos(time);
}

// ---- The extended kinds ------------------------------------------------------------------

struct ExtendedFields {
  std::int64_t year;
  std::uint32_t month;
  std::uint32_t day;
  __int128 time;  // nanoseconds of the day
};

bool is_extended_kind(ValueKind kind) {
  return kind == ValueKind::ExtendedDate || kind == ValueKind::ExtendedLocalDateTime;
}
bool pairs_with_extended(ValueKind kind) {
  return is_extended_kind(kind) || kind == ValueKind::Date || kind == ValueKind::LocalDateTime;
}
// One value extended and the other extended, a Date or a LocalDateTime.
bool extended_pairing(const Value& first, const Value& second) {
  return (is_extended_kind(first.kind()) && pairs_with_extended(second.kind())) ||
         (is_extended_kind(second.kind()) && pairs_with_extended(first.kind()));
}

// REQUIRES: pairs_with_extended(value.kind()).
ExtendedFields extended_fields(const Value& value) {
  switch (value.kind()) {
    case ValueKind::ExtendedDate: {
      const ExtendedDateValue& date = *value.as_extended_date();
      return {date.year, date.month, date.day, 0};
    }
    case ValueKind::ExtendedLocalDateTime: {
      const ExtendedLocalDateTimeValue& local = *value.as_extended_local_datetime();
      const __int128 seconds = local.hour * 3600 + local.minute * 60 + local.second;
      return {local.date.year, local.date.month, local.date.day,
              seconds * kNanosPerSecond + local.nanosecond};
    }
    case ValueKind::Date: {
      const CivilDate& date = value.as_date()->date;
      return {date.year, date.month, date.day, 0};
    }
    default: {
      const CivilDateTime& local = value.as_local_datetime()->datetime;
      return {local.date.year, local.date.month, local.date.day, time_nanos(local.time)};
    }
  }
}

__int128 day_number(const ExtendedFields& fields) {
  return days_from_civil(fields.year, fields.month, fields.day);
}

// ---- Calendar months ---------------------------------------------------------------------

__int128 months_between(const CivilDate& first, const CivilDate& second) {
  const __int128 n =
      (__int128{second.year} * 12 + second.month) - (__int128{first.year} * 12 + first.month);
  if (n > 0 && second.day < first.day) return n - 1;
  if (n < 0 && second.day > first.day) return n + 1;
  return n;
}

// The day is kept, or clamped to the new month's last day.
__int128 add_months_clamped_days(const CivilDate& date, __int128 months) {
  const __int128 t = __int128{date.year} * 12 + (date.month - 1) + months;
  __int128 year = t / 12;
  __int128 month0 = t % 12;
  if (month0 < 0) {
    month0 += 12;
    --year;
  }
  const auto month = static_cast<std::uint32_t>(month0 + 1);
  const auto wide_year = static_cast<std::int64_t>(year);
  const std::uint32_t day = std::min<std::uint32_t>(date.day, days_in_month(wide_year, month));
  return days_from_civil(wide_year, month, day);
}

// ---- The zone path of duration.inSeconds --------------------------------------------------

// A Date, LocalTime or LocalDateTime paired with a DateTime that names its zone: the local
// values are placed in that zone, on the DateTime's local date when they have none.
bool zone_pairing(const Value& first, const Value& second, const DateTimeValue** zoned) {
  const auto is_local = [](ValueKind kind) {
    return kind == ValueKind::Date || kind == ValueKind::LocalTime ||
           kind == ValueKind::LocalDateTime;
  };
  const auto named = [](const Value& value) {
    const DateTimeValue* datetime = value.as_datetime();
    return datetime != nullptr && datetime->has_timezone_name() ? datetime : nullptr;
  };
  if (is_local(first.kind()) && named(second)) {
    *zoned = named(second);
    return true;
  }
  if (is_local(second.kind()) && named(first)) {
    *zoned = named(first);
    return true;
  }
  return false;
}

// The instant of a value on the zone path, in nanoseconds since the epoch.
Result<__int128> to_utc_timestamp(const Value& value, TimeZone zone, const CivilDate& reference) {
  CivilDateTime local;
  switch (value.kind()) {
    case ValueKind::DateTime:
      return nanos_since_epoch(value.as_datetime()->datetime);
    case ValueKind::Date:
      local = {value.as_date()->date, TimeOfDay{}};
      break;
    case ValueKind::LocalDateTime:
      local = value.as_local_datetime()->datetime;
      break;
    default:
      local = {reference, value.as_local_time()->time};
      break;
  }
  const auto offset = earlier_offset_for_local(zone, local);
  if (!offset) {
    return std::unexpected(QueryError::invalid_argument("Invalid datetime for timezone (DST gap)"));
  }
  return nanos_since_epoch(local) - __int128{*offset} * kNanosPerSecond;
}

Result<Value> zone_path_seconds(const Value& first, const Value& second,
                                const DateTimeValue& zoned) {
  const std::string& name = *zoned.timezone_name;
  const auto zone = find_time_zone(name);
  if (!zone) return std::unexpected(QueryError::invalid_argument("Invalid timezone: " + name));
  const CivilDate reference = local_datetime(zoned).date;
  const auto a = to_utc_timestamp(first, *zone, reference);
  if (!a) return std::unexpected(a.error());
  const auto b = to_utc_timestamp(second, *zone, reference);
  if (!b) return std::unexpected(b.error());
  return duration_value(0, 0, *b - *a);
}

// ---- The four functions ------------------------------------------------------------------

Result<Value> fn_in_seconds(std::span<Value> arguments, const FunctionEntry& /*self*/) {
  const Value& first = arguments[0];
  const Value& second = arguments[1];
  if (extended_pairing(first, second)) {
    const ExtendedFields a = extended_fields(first);
    const ExtendedFields b = extended_fields(second);
    return duration_value(0, 0, (day_number(b) - day_number(a)) * kNanosPerDay + b.time - a.time);
  }
  const DateTimeValue* zoned = nullptr;
  if (zone_pairing(first, second, &zoned)) return zone_path_seconds(first, second, *zoned);
  const auto sides = read_components(first, second);
  if (!sides) return std::unexpected(sides.error());
  const Components& a = sides->first;
  const Components& b = sides->second;
  if (a.date && b.date)
    return duration_value(0, 0, side_nanos(*b.date, b.time) - side_nanos(*a.date, a.time));
  return duration_value(0, 0, time_nanos(b.time) - time_nanos(a.time));
}

Result<Value> fn_in_months(std::span<Value> arguments, const FunctionEntry& /*self*/) {
  const auto sides = read_components(arguments[0], arguments[1]);
  if (!sides) return std::unexpected(sides.error());
  const Components& a = sides->first;
  const Components& b = sides->second;
  if (!a.date || !b.date) return duration_value(0, 0, 0);
  __int128 months = months_between(*a.date, *b.date);
  if (a.date->day == b.date->day && months != 0) {
    const __int128 t1 = time_nanos(a.time);
    const __int128 t2 = time_nanos(b.time);
    if (months > 0 && t2 < t1) --months;
    if (months < 0 && t1 < t2) ++months;
  }
  return duration_value(months, 0, 0);
}

Result<Value> fn_in_days(std::span<Value> arguments, const FunctionEntry& /*self*/) {
  const auto sides = read_components(arguments[0], arguments[1]);
  if (!sides) return std::unexpected(sides.error());
  const Components& a = sides->first;
  const Components& b = sides->second;
  if (!a.date || !b.date) return duration_value(0, 0, 0);
  const __int128 seconds =
      (side_nanos(*b.date, b.time) - side_nanos(*a.date, a.time)) / kNanosPerSecond;
  return duration_value(0, seconds / kSecondsPerDay, 0);
}

Result<Value> fn_between(std::span<Value> arguments, const FunctionEntry& /*self*/) {
  const Value& first = arguments[0];
  const Value& second = arguments[1];
  if (extended_pairing(first, second)) {
    const ExtendedFields a = extended_fields(first);
    const ExtendedFields b = extended_fields(second);
    __int128 months = (__int128{b.year} - a.year) * 12 + (__int128{b.month} - a.month);
    if (b.day < a.day) --months;
    // The anchor keeps the first day even past the end of its month: its day number counts
    // on into the next month.
    const __int128 t = __int128{a.year} * 12 + (a.month - 1) + months;
    __int128 anchor_year = t / 12;
    __int128 anchor_month0 = t % 12;
    if (anchor_month0 < 0) {
      anchor_month0 += 12;
      --anchor_year;
    }
    const __int128 anchor = days_from_civil(static_cast<std::int64_t>(anchor_year),
                                            static_cast<std::uint32_t>(anchor_month0 + 1), a.day);
    return duration_value(months, day_number(b) - anchor, b.time - a.time);
  }
  const auto sides = read_components(first, second);
  if (!sides) return std::unexpected(sides.error());
  const Components& a = sides->first;
  const Components& b = sides->second;
  const auto is_time = [](ValueKind kind) {
    return kind == ValueKind::Time || kind == ValueKind::LocalTime;
  };
  if (is_time(first.kind()) || is_time(second.kind())) {
    return duration_value(0, 0, time_nanos(b.time) - time_nanos(a.time));
  }
  const __int128 months = months_between(*a.date, *b.date);
  const __int128 anchor =
      add_months_clamped_days(*a.date, months) * kNanosPerDay + time_nanos(a.time);
  const __int128 rest = side_nanos(*b.date, b.time) - anchor;
  const __int128 days = rest / kNanosPerDay;
  return duration_value(months, days, rest - days * kNanosPerDay);
}

// The count is checked, and a null argument answered, before a body runs; the short names
// report the long names' texts.
constexpr ArgumentCount two(std::string_view text) { return counted(2, 2, text); }
constexpr std::string_view kInSeconds = "duration.inSeconds() requires 2 arguments";
constexpr std::string_view kInMonths = "duration.inMonths() requires 2 arguments";
constexpr std::string_view kInDays = "duration.inDays() requires 2 arguments";
constexpr std::string_view kBetween = "duration.between() requires 2 arguments";
constexpr NullArguments kNull = NullArguments::GiveNull;

constexpr FunctionEntry kDurationBetweenFunctions[] = {
    {"duration.between", "duration.between", two(kBetween), kNull, fn_between},
    {"duration.inmonths", "duration.inMonths", two(kInMonths), kNull, fn_in_months},
    {"inmonths", "inMonths", two(kInMonths), kNull, fn_in_months},
    {"duration.indays", "duration.inDays", two(kInDays), kNull, fn_in_days},
    {"indays", "inDays", two(kInDays), kNull, fn_in_days},
    {"duration.inseconds", "duration.inSeconds", two(kInSeconds), kNull, fn_in_seconds},
    {"inseconds", "inSeconds", two(kInSeconds), kNull, fn_in_seconds},
};

}  // namespace

void register_duration_between_functions(FunctionRegistry& registry) {
  registry.add_family(kDurationBetweenFunctions);
}

}  // namespace tarn
