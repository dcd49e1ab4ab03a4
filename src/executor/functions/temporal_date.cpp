// date(): the statement's date, a date text, a map of components, or the date of a value.
#include <string>

#include "executor/functions/temporal_common.h"
#include "executor/functions/temporal_date_builders.h"
#include "executor/functions/temporal_functions.h"
#include "executor/functions/temporal_parsing.h"
#include "result/calendar.h"

namespace tarn {
namespace {

QueryError must_be_integer(std::string_view key) {
  return QueryError::invalid_argument(std::string(key) + " must be an integer");
}

Value date_value(const CivilDate& date) { return Value::date(DateValue{date}); }

// Lets the map builders' results be returned directly: an error passes through unchanged, a date
// is wrapped.
Result<Value> date_value(const Result<CivilDate>& date) {
  if (!date) return std::unexpected(date.error());
  return date_value(*date);
}

// The map form over a base date given under "date".
Result<Value> date_from_base(const CivilDate& base, const ValueMap& map) {
  // The first form found wins, in the order week, ordinalDay, quarter, then plain year, month and
  // day. Keys that belong only to a later form are ignored without an error.
  if (map.contains("week")) {
    const Result<CivilDate> date = date_from_week_over_base(map, base, true);
    if (!date) return std::unexpected(date.error());
    return date_value(*date);
  }
  // Only the year can come from the base. The ordinal has no fallback, so a non-integer one is an
  // error rather than being treated as absent.
  if (map.contains("ordinalDay")) {
    const auto ordinal_given = integer_component(map, "ordinalDay");
    if (!ordinal_given) return std::unexpected(must_be_integer("ordinalDay"));
    const std::int64_t ordinal = unsigned_component(*ordinal_given);
    const std::int64_t year = integer_component(map, "year").value_or(base.year);
    const std::optional<CivilDate> date = civil_date_of_ordinal(year, ordinal);
    if (!date) return std::unexpected(invalid_ordinal_date_error(year, ordinal));
    return date_value(*date);
  }
  // With base 2024-05-20 and quarter 4, May is the second month of its quarter, so the month is 3
  // * 4 - 2 + 1 = 11 and the result 2024-11-20. The day is not clamped: base 2024-08-31 with
  // quarter 4 asks for 31 November and is refused.
  if (map.contains("quarter")) {
    const auto quarter_given = integer_component(map, "quarter");
    if (!quarter_given) return std::unexpected(must_be_integer("quarter"));
    // The quarter has no range check of its own. It is held in 128 bits so that tripling it cannot
    // overflow, and a quarter of 5 gives a month above 12, which ordinary_civil_date refuses.
    const __int128 quarter = unsigned_component(*quarter_given);
    const std::int64_t year = integer_component(map, "year").value_or(base.year);
    const std::int64_t day = unsigned_component(integer_component(map, "day").value_or(base.day));
    // The same place within the given quarter as the base month holds within its own; the
    // month is a component as used, so quarter 0 reports month 4294967295.
    __int128 month = 3 * quarter - 2 + (base.month - 1) % 3;
    if (month < 0 && month >= INT32_MIN) month += __int128{1} << 32;
    const std::optional<CivilDate> date = ordinary_civil_date(year, month, day);
    if (!date) return std::unexpected(invalid_date_error(year, month, day));
    return date_value(*date);
  }
  // Fields not given keep the base's values and are not adjusted to fit: base 2024-01-31 with
  // month 2 asks for 31 February and is an error. Unlike the forms above, this one can give an
  // extended date, through date_from_ymd.
  const std::int64_t year = integer_component(map, "year").value_or(base.year);
  const std::int64_t month =
      unsigned_component(integer_component(map, "month").value_or(base.month));
  const std::int64_t day = unsigned_component(integer_component(map, "day").value_or(base.day));
  return date_from_ymd(year, month, day);
}

Result<Value> date_from_map(const ValueMap& map) {
  if (map.contains("date")) {
    const std::optional<CivilDate> base = date_part(*map.get("date"));
    if (!base) {
      return std::unexpected(QueryError::invalid_argument(
          "date parameter must be a Date, DateTime, or LocalDateTime"));
    }
    return date_from_base(*base, map);
  }
  // Without a base these three forms insist on an integer "year"; only the plain form below falls
  // back to the statement's year.
  if (map.contains("week")) return date_value(date_from_week_map(map));
  if (map.contains("ordinalDay")) return date_value(date_from_ordinal_map(map));
  if (map.contains("quarter")) return date_value(date_from_quarter_map(map));
  // A "year" that is not an Integer counts as absent, so the statement's UTC year is used. With
  // month and day defaulting to 1, a map of just month 5 means 1 May of that year.
  const auto year_given = integer_component(map, "year");
  const std::int64_t year = year_given ? *year_given : statement_utc_datetime().date.year;
  const std::int64_t month = unsigned_component(integer_component(map, "month").value_or(1));
  const std::int64_t day = unsigned_component(integer_component(map, "day").value_or(1));
  return date_from_ymd(year, month, day);
}

}  // namespace

Result<Value> fn_date(std::span<Value> arguments) {
  if (arguments.size() > 1) return std::unexpected(takes_zero_or_one("date"));
  if (arguments.empty()) return Value::date(DateValue{statement_utc_datetime().date});
  const Value& argument = arguments[0];
  switch (argument.kind()) {
    case ValueKind::Null:
      return Value();
    case ValueKind::String:
      return parse_date_string(*argument.as_string());
    case ValueKind::Map:
      return date_from_map(*argument.as_map());
    case ValueKind::Date:
    case ValueKind::DateTime:
    case ValueKind::LocalDateTime:
      // The dereference relies on date_part giving a date for exactly the kinds listed in these
      // cases. A kind added here must be added there too, or an empty optional is read.
      return Value::date(DateValue{*date_part(argument)});
    default:
      return std::unexpected(QueryError::invalid_argument(
          "date() requires a string, map, Date, DateTime, or LocalDateTime"));
  }
}

}  // namespace tarn
