// The payloads of the temporal and duration values, and the plain calendar quantities they are
// built from. These are plain data: every combination of fields can be held, and the code that
// makes them (parsing, arithmetic) is what keeps them valid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarn {

// The years an ordinary Date, LocalDateTime or DateTime holds; ExtendedDate and
// ExtendedLocalDateTime carry every other year of the extended range.
inline constexpr std::int32_t kMinDateYear = -262143;
inline constexpr std::int32_t kMaxDateYear = 262142;

inline constexpr std::uint32_t kSecondsPerDay = 86400;
inline constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

// A proleptic Gregorian date within the ordinary year range.
struct CivilDate {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..length of the month
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Seconds since midnight (0..86,399) and nanoseconds. The nanoseconds are below one second,
// except in the last second of a minute, where up to 1,999,999,999 express a leap second.
struct TimeOfDay {
  std::uint32_t seconds = 0;
  std::uint32_t nanos = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct CivilDateTime {
  CivilDate date;
  TimeOfDay time;
  friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

struct DateValue {
  CivilDate date;
};

// `time` is local to `offset`.
struct TimeValue {
  TimeOfDay time;
  std::int32_t offset = 0;  // seconds east of UTC, strictly within +-86,400
};

struct LocalTimeValue {
  TimeOfDay time;
};

// An instant with a fixed offset: `datetime` is the UTC date-time, the local date-time is it
// plus `offset`. The zone name is shared so that copying the value never allocates.
struct DateTimeValue {
  CivilDateTime datetime;                            // UTC
  std::int32_t offset = 0;                           // seconds east of UTC
  std::shared_ptr<const std::string> timezone_name;  // null when the value has no zone name

  bool has_timezone_name() const { return timezone_name != nullptr; }
};

struct LocalDateTimeValue {
  CivilDateTime datetime;
};

// The four components are independent and never normalised into one another.
struct DurationValue {
  std::int64_t months = 0;
  std::int64_t days = 0;
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;  // the sub-second part, may carry either sign
  friend bool operator==(const DurationValue&, const DurationValue&) = default;
};

// A proleptic Gregorian date in the extended year range -999,999,999..999,999,999.
struct ExtendedDateValue {
  std::int64_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  friend bool operator==(const ExtendedDateValue&, const ExtendedDateValue&) = default;
};

struct ExtendedLocalDateTimeValue {
  ExtendedDateValue date;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  friend bool operator==(const ExtendedLocalDateTimeValue&,
                         const ExtendedLocalDateTimeValue&) = default;
};

// Shared helpers on the plain quantities.
// The local date-time of a DateTimeValue: its UTC date-time moved by its offset.
CivilDateTime local_datetime(const DateTimeValue& value);
// A date-time moved by a number of seconds (may cross days, months and years).
CivilDateTime add_seconds(const CivilDateTime& datetime, std::int64_t seconds);
// The same, or none when the result leaves the ordinary year range. Exact for any count.
std::optional<CivilDateTime> checked_add_seconds(const CivilDateTime& datetime, __int128 seconds);

// Nanoseconds from 1970-01-01T00:00:00 to a date-time (a leap second counts as the second
// after it), and back; none when the date-time would leave the ordinary year range.
__int128 nanos_since_epoch(const CivilDateTime& datetime);
std::optional<CivilDateTime> datetime_from_nanos(__int128 nanos);

}  // namespace tarn
