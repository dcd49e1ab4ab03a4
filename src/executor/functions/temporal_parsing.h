// The date and time-of-day text parsers every temporal constructor shares. Pure: they read no
// clock and no state.
#pragma once

#include <string_view>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// Calendar ("2020-06-15", "20200615", "+2020-06-15", "-1000000-01-01"), year-month
// ("2020-06", "202006"), week ("2020-W01-7", "2020W017", "2020W01"), ordinal ("2020-366",
// "2020366") and year-only ("2020") dates. A Date, or an ExtendedDate for a year outside the
// ordinary range. Fails with "Invalid date string '<text>'".
[[nodiscard]] Result<Value> parse_date_string(std::string_view text);

// "12:34:56.789", "12:34:56", "12:34", and the compact "123456.5", "123456", "1234", "12".
// No offset. Fails with "Invalid time string '<text>'".
[[nodiscard]] Result<TimeOfDay> parse_time_string(std::string_view text);

}  // namespace tarn
