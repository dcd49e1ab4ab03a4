// Moving date-times by seconds, through day counts so that any offset crosses days cleanly.
#include "result/temporal.h"

#include "result/calendar.h"

namespace tarn {

CivilDateTime add_seconds(const CivilDateTime& datetime, std::int64_t seconds) {
  const __int128 total = days_from_civil(datetime.date) * kSecondsPerDay + datetime.time.seconds +
                         static_cast<__int128>(seconds);
  __int128 days = total / kSecondsPerDay;
  __int128 second_of_day = total % kSecondsPerDay;
  // Division truncates toward zero, so times before 1970 leave a negative remainder. One second
  // before 1970-01-01T00:00:00 gives total -1, day 0 and remainder -1, corrected here to day -1
  // and second 86,399.
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --days;
  }
  CivilDateTime result;
  result.time = {static_cast<std::uint32_t>(second_of_day), datetime.time.nanos};
  // Outside the extended range the result is unspecified; keep the input date then.
  if (const auto date = civil_from_days(days)) {
    result.date = {static_cast<std::int32_t>(date->year), date->month, date->day};
  } else {
    result.date = datetime.date;
  }
  return result;
}

std::optional<CivilDateTime> checked_add_seconds(const CivilDateTime& datetime, __int128 seconds) {
  const __int128 total =
      days_from_civil(datetime.date) * kSecondsPerDay + datetime.time.seconds + seconds;
  // The split must round down, since the second of the day is cast to unsigned below.
  const auto [days, second_of_day] = floor_split(total, kSecondsPerDay);
  const std::optional<CivilDate> date = civil_date_from_days(days);
  if (!date) return std::nullopt;
  return CivilDateTime{*date, {static_cast<std::uint32_t>(second_of_day), datetime.time.nanos}};
}

// Needs 128 bits: 64-bit nanoseconds span only about 292 years either side of 1970. A leap second
// of 23:59:59 with 1,500,000,000 nanos gives the same count as 00:00:00.5 of the next day, so
// datetime_from_nanos cannot restore it.
__int128 nanos_since_epoch(const CivilDateTime& datetime) {
  const __int128 seconds = days_from_civil(datetime.date) * kSecondsPerDay + datetime.time.seconds;
  return seconds * kNanosPerSecond + datetime.time.nanos;
}

std::optional<CivilDateTime> datetime_from_nanos(__int128 nanos) {
  constexpr __int128 kNanosPerDay = static_cast<__int128>(kSecondsPerDay) * kNanosPerSecond;
  // For -1 nanosecond this gives day -1 and rest 86,399,999,999,999, which is 23:59:59.999999999
  // on 1969-12-31.
  const auto [days, rest] = floor_split(nanos, kNanosPerDay);
  const std::optional<CivilDate> date = civil_date_from_days(days);
  if (!date) return std::nullopt;
  return CivilDateTime{*date,
                       {static_cast<std::uint32_t>(rest / kNanosPerSecond),
                        static_cast<std::uint32_t>(rest % kNanosPerSecond)}};
}

// Uses the unchecked move, so a UTC value near the edge of the ordinary years can have a local
// year just beyond them.
CivilDateTime local_datetime(const DateTimeValue& value) {
  return add_seconds(value.datetime, value.offset);
}

}  // namespace tarn
