// Temporal truncation: cutting a temporal value down to the start of a unit, setting fields
// from an override map, and, for date-time results, attaching a zone. The six registered
// functions (temporal_truncate.cpp) convert their argument and call the kind-specific
// operations below (temporal_truncate_units.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// Whether the unit, lower-cased, is one of the nine units that start a day ("day" included).
bool is_date_truncation_unit(std::string_view unit);

// Each takes the unit as the caller wrote it (matched after lower-casing; messages quote it
// unchanged) and the override map, which may be empty.
[[nodiscard]] Result<CivilDate> truncate_date(std::string_view unit, const CivilDate& date,
                                              const ValueMap& overrides);
[[nodiscard]] Result<CivilDateTime> truncate_localdatetime(std::string_view unit,
                                                           const CivilDateTime& local,
                                                           const ValueMap& overrides);
// The local date-time of `value`, truncated and overridden, then given the zone of the map's
// "timezone" key; without the key the input's offset and zone name carry over.
[[nodiscard]] Result<DateTimeValue> truncate_datetime(std::string_view unit,
                                                      const DateTimeValue& value,
                                                      const ValueMap& overrides);
[[nodiscard]] Result<TimeOfDay> truncate_time_of_day(std::string_view unit, const TimeOfDay& time,
                                                     const ValueMap& overrides,
                                                     std::string_view kind_word);

// The time overrides ("hour", "minute", "second" replace, "nanosecond" is added) applied to
// a truncated time of day, checked as a whole afterwards.
[[nodiscard]] Result<TimeOfDay> apply_time_overrides(const TimeOfDay& time,
                                                     const ValueMap& overrides);

// The zone a truncated local date-time is given by the map's "timezone" key: an offset text
// fixes the offset without a name, any other text names a zone in which the local time is
// resolved (the earlier instant in an overlap). Without the key: `fallback_offset` and
// `fallback_name`. The local wall-clock time is never shifted.
[[nodiscard]] Result<DateTimeValue> attach_timezone(
    const CivilDateTime& local, const ValueMap& overrides, std::int32_t fallback_offset,
    const std::shared_ptr<const std::string>& fallback_name);

}  // namespace tarn
