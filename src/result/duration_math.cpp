// Normalising and range-checking durations built from exact totals.
#include "result/duration_math.h"

#include <cmath>
#include <limits>

namespace tarn {

std::int64_t saturating_trunc(double value) {
  // Tested first because NaN fails both comparisons below and would reach the cast, where
  // converting it is undefined.
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; every double below it in magnitude converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  // Equality saturates as well, since the largest 64-bit integer is 2^63 - 1.
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

QueryError duration_overflow_error() { return QueryError::invalid_argument("Duration overflow"); }

Result<DurationValue> make_duration(__int128 months, __int128 days, __int128 total_nanos) {
  constexpr __int128 kMin = std::numeric_limits<std::int64_t>::min();
  constexpr __int128 kMax = std::numeric_limits<std::int64_t>::max();
  __int128 seconds = total_nanos / kNanosPerSecond;
  __int128 nanos = total_nanos % kNanosPerSecond;
  // Borrows one second when the remainder is negative: -1,500,000,000 ns splits into -1 s and
  // -500,000,000 ns, then becomes -2 s and 500,000,000 ns. Months and days are left as given, with
  // nothing carried between them and the seconds.
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --seconds;
  }
  // Checked after the borrow, which can itself push the seconds below the minimum, and before the
  // casts, which would otherwise drop high bits.
  if (months < kMin || months > kMax || days < kMin || days > kMax || seconds < kMin ||
      seconds > kMax) {
    return std::unexpected(duration_overflow_error());
  }
  return DurationValue{static_cast<std::int64_t>(months), static_cast<std::int64_t>(days),
                       static_cast<std::int64_t>(seconds), static_cast<std::int32_t>(nanos)};
}

Result<Value> duration_value(__int128 months, __int128 days, __int128 total_nanos) {
  Result<DurationValue> duration = make_duration(months, days, total_nanos);
  if (!duration) return std::unexpected(duration.error());
  return Value::duration(*duration);
}

}  // namespace tarn
