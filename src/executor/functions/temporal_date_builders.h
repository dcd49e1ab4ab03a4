// The date builders that date(), datetime() and localdatetime() share for their map forms.
#pragma once

#include <cstdint>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// A Date for a year in the ordinary range, else an ExtendedDate (any 64-bit year). Month and
// day are components as used (temporal_common.h).
[[nodiscard]] Result<Value> date_from_ymd(std::int64_t year, std::int64_t month, std::int64_t day);
// "year", "week" and "dayOfWeek" (default 1).
[[nodiscard]] Result<CivilDate> date_from_week_map(const ValueMap& map);
// "year" and "ordinalDay".
[[nodiscard]] Result<CivilDate> date_from_ordinal_map(const ValueMap& map);
// "year", "quarter" and "dayOfQuarter" (default 1).
[[nodiscard]] Result<CivilDate> date_from_quarter_map(const ValueMap& map);

// The date of the map forms of datetime() and localdatetime(). With a base date: "week"
// (with "year" and "dayOfWeek" defaulting to the base's) or else "year", "month" and "day"
// each defaulting to the base's. Without one: the week, ordinal or quarter map, or else
// "year" (the statement's year by default), "month" and "day". Always an ordinary date.
[[nodiscard]] Result<CivilDate> date_for_datetime_map(const ValueMap& map,
                                                      const std::optional<CivilDate>& base);

// The date of a "week" map over `base`: "year" and "dayOfWeek" default to the base's ISO week
// year and weekday. `name_weekday` adds the weekday to the invalid-week-date message.
[[nodiscard]] Result<CivilDate> date_from_week_over_base(const ValueMap& map, const CivilDate& base,
                                                         bool name_weekday);

// The date of an ISO week date in the ordinary range, or none.
std::optional<CivilDate> civil_date_of_week(std::int64_t week_year, std::int64_t week,
                                            std::int64_t weekday);
// The date of a day of the year in the ordinary range, or none.
std::optional<CivilDate> civil_date_of_ordinal(std::int64_t year, std::int64_t ordinal_day);

// "Invalid ISO week date: year=<y>, week=<w>" with ", dayOfWeek=<d>" when `weekday` is given.
QueryError invalid_week_date_error(std::int64_t year, std::int64_t week,
                                   std::optional<std::int64_t> weekday);
// "Invalid ordinal date: year=<y>, ordinalDay=<d>".
QueryError invalid_ordinal_date_error(std::int64_t year, std::int64_t ordinal_day);

}  // namespace tarn
