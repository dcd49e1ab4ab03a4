// strftime-style reading of temporal texts: a format of literal characters and the fields
// %Y, %m, %d, %H, %M, %S and %.f, matched against the whole text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "result/temporal.h"

namespace tarn {

// What a format read. Absent fields were not in the format.
struct FormatFields {
  std::optional<std::int64_t> year;
  std::optional<std::uint32_t> month, day, hour, minute, second;
  std::uint32_t nanos = 0;  // from %.f
};

// Field widths: an unsigned year takes 1 to 4 digits, a signed one ("+" or "-") 1 to 18;
// month, day, hour, minute and second take 1 or 2 digits; "%.f" is nothing, or "." and 1 to 9
// digits. Digits are read greedily, without backtracking. None unless the format consumes the
// whole text. Ranges are not checked here.
std::optional<FormatFields> match_format(std::string_view text, std::string_view format);

// The format's date and time, checked: the date must exist in the ordinary year range, the
// hour be 0..23, the minute 0..59 and the second 0..59, or 60 for a leap second (kept as
// second 59 with one more second of nanoseconds). Absent fields read as 1970-01-01 00:00:00.
std::optional<CivilDateTime> parse_with_format(std::string_view text, std::string_view format);

}  // namespace tarn
