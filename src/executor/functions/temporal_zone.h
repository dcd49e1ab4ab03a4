// Named time zones for the temporal functions: the compiled zone database of
// result/time_zones.h under the names the temporal code uses.
#pragma once

#include <optional>
#include <string_view>

#include "result/time_zones.h"

namespace tarn {

using ZoneHandle = TimeZone;
using LocalOffsets = LocalTimeOffsets;

// The zone of exactly this name; none for any other text.
inline std::optional<ZoneHandle> find_zone(std::string_view name) { return find_time_zone(name); }

}  // namespace tarn
