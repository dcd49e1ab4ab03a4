// between(value, min, max): inclusive range tests over numbers, texts and the temporal kinds,
// each compared the way the function defines it (times by their clock reading, offsets
// ignored; date-times by their instant).
#include <string>

#include "executor/functions/temporal_functions.h"
#include "result/calendar.h"

namespace tarn {
namespace {

// Decides whether a value lies between two bounds, both included. fn_between settles the argument
// count and nulls first, then compares numbers directly and sends other kinds to
// order_within_kind, once per bound. That helper turns both values into something comparable, such
// as a day number or nanoseconds since the epoch, and gives -1, 0 or 1, or nothing when the kinds
// do not match.
template <class T>
int order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Nanoseconds matter only when the whole seconds are equal.
int order_times(const TimeOfDay& a, const TimeOfDay& b) {
  return a.seconds != b.seconds ? order(a.seconds, b.seconds) : order(a.nanos, b.nanos);
}

int order_datetimes(const CivilDateTime& a, const CivilDateTime& b) {
  return order(nanos_since_epoch(a), nanos_since_epoch(b));
}

// The order of two values of the value's kind; none when `other` does not fit that kind.
std::optional<int> order_within_kind(const Value& value, const Value& other) {
  switch (value.kind()) {
    case ValueKind::String:
      if (const std::string* text = other.as_string()) {
        // Upper-case ASCII sorts before lower-case here, so between('b', 'A', 'Z') is false.
        const int c = value.as_string()->compare(*text);  // byte order
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      return std::nullopt;
    case ValueKind::Date:
      if (const DateValue* date = other.as_date()) {
        return order(days_from_civil(value.as_date()->date), days_from_civil(date->date));
      }
      return std::nullopt;
    case ValueKind::Time:
      if (const TimeValue* time = other.as_time())
        return order_times(value.as_time()->time, time->time);
      return std::nullopt;
    case ValueKind::LocalTime:
      if (const LocalTimeValue* time = other.as_local_time()) {
        return order_times(value.as_local_time()->time, time->time);
      }
      return std::nullopt;
    case ValueKind::DateTime:
      if (const DateTimeValue* datetime = other.as_datetime()) {
        return order_datetimes(value.as_datetime()->datetime, datetime->datetime);
      }
      return std::nullopt;
    case ValueKind::LocalDateTime:
      if (const LocalDateTimeValue* local = other.as_local_datetime()) {
        return order_datetimes(value.as_local_datetime()->datetime, local->datetime);
      }
      return std::nullopt;
    // Kinds without a case, durations and booleans among them, have no order here and end in the
    // type error. So does a number whose bounds are not both numbers.
    default:
      return std::nullopt;
  }
}

// The argument must be a number: whatever is not an integer is read as a float without a check.
double as_double(const Value& number) {
  if (const std::int64_t* integer = number.as_integer()) return static_cast<double>(*integer);
  return *number.as_float();
}

}  // namespace

Result<Value> fn_between(std::span<Value> arguments) {
  if (arguments.size() != 3) {
    return std::unexpected(
        QueryError::invalid_argument("between() requires 3 arguments: value, min, max"));
  }
  const Value& value = arguments[0];
  const Value& low = arguments[1];
  const Value& high = arguments[2];
  // Null wins over a kind mismatch: between(1, null, 'x') gives null, not an error.
  if (value.is_null() || low.is_null() || high.is_null()) return Value();
  if (value.is_number() && low.is_number() && high.is_number()) {
    const std::int64_t* v = value.as_integer();
    const std::int64_t* l = low.as_integer();
    const std::int64_t* h = high.as_integer();
    // Integers are compared exactly, because doubles merge neighbours above 2^53: 9007199254740993
    // is above an integer bound of 9007199254740992, but equals it once a float among the
    // arguments forces the conversion.
    if (v && l && h) return Value::boolean(*l <= *v && *v <= *h);
    // A NaN anywhere makes both tests false.
    const double x = as_double(value);
    return Value::boolean(as_double(low) <= x && x <= as_double(high));
  }
  const std::optional<int> above_low = order_within_kind(value, low);
  const std::optional<int> below_high = order_within_kind(value, high);
  if (!above_low || !below_high) {
    return std::unexpected(QueryError::type_mismatch(
        "between() requires comparable values of the same type, got " +
        std::string(type_name(value)) + ", " + std::string(type_name(low)) + ", " +
        std::string(type_name(high))));
  }
  // A value equal to a bound orders as 0 and passes. Bounds are not swapped, so a min above max
  // gives false.
  return Value::boolean(*above_low >= 0 && *below_high <= 0);
}

}  // namespace tarn
