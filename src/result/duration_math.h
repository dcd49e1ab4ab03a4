// Exact duration arithmetic: components are formed in 128 bits and a duration is made only
// when every stored field fits, so no overflow wraps silently into a wrong duration.
#pragma once

#include <cstdint>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// A double truncated toward zero into 64 bits, saturating at the limits; NaN gives 0.
std::int64_t saturating_trunc(double value);

// A duration of `months`, `days` and a total of nanoseconds, normalised so that the seconds
// are the floor and the nanoseconds lie in 0..999,999,999. Fails with InvalidArgument
// "Duration overflow" when a field does not fit its 64 bits.
[[nodiscard]] Result<DurationValue> make_duration(__int128 months, __int128 days,
                                                  __int128 total_nanos);
[[nodiscard]] Result<Value> duration_value(__int128 months, __int128 days, __int128 total_nanos);

// seconds × 10^9 + nanos, exactly.
inline __int128 total_nanos(const DurationValue& duration) {
  return static_cast<__int128>(duration.seconds) * kNanosPerSecond + duration.nanos;
}

QueryError duration_overflow_error();

}  // namespace tarn
