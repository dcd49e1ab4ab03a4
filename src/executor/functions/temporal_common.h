// What the temporal constructors share: the statement instant as calendar values, the reading
// of map components, the parts of one temporal value another is built from, and the messages
// that several constructors give.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// ---- The statement clock as calendar values -----------------------------------------------
// The UTC date-time of the running statement (taken on first use within the statement).
CivilDateTime statement_utc_datetime();

// ---- Map components -----------------------------------------------------------------------
// A component counts only when its value is an Integer; any other value is as if absent.
std::optional<std::int64_t> integer_component(const ValueMap& map, std::string_view key);

// Components are used as 32-bit numbers, and messages print them as used: a month of -1 is
// 4294967295 (unsigned components), a year keeps its sign. A value that no 32-bit field holds
// is never narrowed (so month 4294967297 is not January): it is kept whole, fails the range
// check that follows and is printed as given.
std::int64_t unsigned_component(std::int64_t given);
// The sub-second sum of "millisecond", "microsecond" and "nanosecond" (each 0 when absent or
// not an Integer), or `fallback` when none of the three keys is present. Exact, then used
// like an unsigned component.
__int128 subsecond_nanos_from_map(const ValueMap& map, __int128 fallback);

// ---- Parts of temporal values --------------------------------------------------------------
// The date of a Date, LocalDateTime, or the local date of a DateTime; none for other kinds.
std::optional<CivilDate> date_part(const Value& value);
// The (local) time of day of a Time, LocalTime, DateTime or LocalDateTime; none otherwise.
std::optional<TimeOfDay> time_part(const Value& value);
// The local date-time of a DateTime or a LocalDateTime; none otherwise.
std::optional<CivilDateTime> datetime_part(const Value& value);

// ---- Shared messages -------------------------------------------------------------------------
// InvalidArgument "<fn>() takes 0 or 1 arguments".
QueryError takes_zero_or_one(std::string_view function);
// "Invalid date: year=<y>, month=<m>, day=<d>".
QueryError invalid_date_error(__int128 year, __int128 month, __int128 day);
// "Invalid time: hour=<h>, minute=<m>, second=<s>, nanosecond=<n>".
QueryError invalid_time_error(__int128 hour, __int128 minute, __int128 second, __int128 nanos);
// "dayOfWeek must be 1-7, got <d>".
QueryError day_of_week_error(__int128 day_of_week);
std::string number_text(__int128 value);

// The time of day of hour, minute, second and sub-second nanoseconds when they form one
// (nanoseconds up to 1,999,999,999 in a leap second :59), else the invalid-time error.
[[nodiscard]] Result<TimeOfDay> time_of_day(std::int64_t hour, std::int64_t minute,
                                            std::int64_t second, __int128 nanos);

// A time of day moved from one offset to another, wrapping around midnight. A leap second
// stays where it is unless the moved second is a :59 again.
TimeOfDay convert_time_of_day(const TimeOfDay& time, std::int32_t from_offset,
                              std::int32_t to_offset);

// The date of a year, month and day in the ordinary range, or none.
std::optional<CivilDate> ordinary_civil_date(__int128 year, __int128 month, __int128 day);

}  // namespace tarn
