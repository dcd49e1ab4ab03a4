// datetime.fromepoch() and datetime.fromepochmillis(): counts since 1970-01-01T00:00:00Z.
#include <string>

#include "executor/functions/temporal_functions.h"
#include "result/calendar.h"

namespace tarn {
namespace {

// Converts epoch counts to DateTime values at offset 0 with no zone name. Both functions check
// their arguments, reduce them to whole seconds and nanoseconds, and leave the calendar split and
// the range checks to from_epoch. A null argument gives null, and a count that from_epoch cannot
// represent becomes an error quoting the number given.
QueryError invalid(std::string text) { return QueryError::invalid_argument(std::move(text)); }

// The UTC date-time of whole seconds since the epoch and a sub-second part; none when the date
// leaves the Date range or the nanoseconds are not a (leap) sub-second.
std::optional<DateTimeValue> from_epoch(std::int64_t seconds, std::int64_t nanos) {
  // The split rounds down, so times before 1970 keep a second of the day from 0 to 86,399: -1 is
  // day -1, second 86,399, or 1969-12-31T23:59:59.
  const auto [days, second_of_day] = floor_split(seconds, kSecondsPerDay);
  const std::optional<CivilDate> date = civil_date_from_days(days);
  const std::int64_t limit = second_of_day % 60 == 59 ? 1'999'999'999 : 999'999'999;
  // Must come before the casts to 32 bits, where a negative count would wrap. 1,500,000,000 ns
  // passes at second 59 of a minute and is refused at second 58.
  if (!date || nanos < 0 || nanos > limit) return std::nullopt;
  return DateTimeValue{
      {*date, {static_cast<std::uint32_t>(second_of_day), static_cast<std::uint32_t>(nanos)}},
      0,
      nullptr};
}

}  // namespace

Result<Value> fn_datetime_fromepoch(std::span<Value> arguments) {
  if (arguments.empty() || arguments.size() > 2) {
    return std::unexpected(
        invalid("datetime.fromepoch() requires 1 or 2 arguments (seconds, [nanoseconds])"));
  }
  if (arguments[0].is_null()) return Value();
  const std::int64_t* seconds = arguments[0].as_integer();
  if (seconds == nullptr) {
    return std::unexpected(invalid("datetime.fromepoch() requires an integer for seconds"));
  }
  std::int64_t nanos = 0;
  if (arguments.size() == 2) {
    if (arguments[1].is_null()) return Value();
    const std::int64_t* given = arguments[1].as_integer();
    if (given == nullptr) {
      return std::unexpected(invalid("datetime.fromepoch() requires an integer for nanoseconds"));
    }
    nanos = *given;
  }
  std::optional<DateTimeValue> value = from_epoch(*seconds, nanos);
  if (!value) return std::unexpected(invalid("Invalid epoch seconds: " + std::to_string(*seconds)));
  return Value::datetime(std::move(*value));
}

Result<Value> fn_datetime_fromepochmillis(std::span<Value> arguments) {
  if (arguments.size() != 1) {
    return std::unexpected(
        invalid("datetime.fromepochmillis() requires exactly 1 argument (milliseconds)"));
  }
  if (arguments[0].is_null()) return Value();
  const std::int64_t* millis = arguments[0].as_integer();
  if (millis == nullptr) {
    return std::unexpected(invalid("datetime.fromepochmillis() requires an integer"));
  }
  std::int64_t seconds = *millis / 1000;
  std::int64_t rest = *millis % 1000;
  // Division truncates toward zero, so a negative remainder borrows a second: -1500 splits into -1
  // and -500, which becomes -2 and 500. The nanoseconds passed on are thus 0 to 999,000,000, and
  // only the date can be out of range.
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  std::optional<DateTimeValue> value = from_epoch(seconds, rest * 1'000'000);
  if (!value) {
    return std::unexpected(invalid("Invalid epoch milliseconds: " + std::to_string(*millis)));
  }
  return Value::datetime(std::move(*value));
}

}  // namespace tarn
