// Internal to src/result: the date and time pieces the debug and user texts share.
#pragma once

#include <string>

#include "result/temporal.h"

namespace tarn {

// Years 0..9999 in four digits; any other year as its sign and at least four digits.
void append_year(std::string& out, std::int64_t year);
// year-MM-DD with append_year.
void append_civil_date(std::string& out, const CivilDate& date);
// HH:MM:SS without fraction; a leap second (nanos >= 1e9) is written as second 60.
void append_clock(std::string& out, const TimeOfDay& time);
// The nanoseconds below the second, with the leap second removed.
std::uint32_t sub_second_nanos(const TimeOfDay& time);

}  // namespace tarn
