// Zone texts to UTC offsets: "Z", numeric offsets and zone names.
#pragma once

#include <cstdint>
#include <string_view>

#include "result/error.h"

namespace tarn {

// Seconds east of UTC, always within -86399..86399: "Z" is 0; "+05", "-0530", "+05:30" and
// "+05:30:15" are numeric; any other text is a zone name, whose offset is taken at the
// statement instant. Fails with "Invalid timezone offset ...: <piece>" texts.
[[nodiscard]] Result<std::int32_t> parse_timezone_offset(std::string_view text);

// Whether a zone text is written as an offset ("Z", or a leading sign) rather than a name.
bool looks_like_offset(std::string_view text);

}  // namespace tarn
