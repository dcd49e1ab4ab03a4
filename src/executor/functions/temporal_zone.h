// Named time zones: the one place where the zone database meets the temporal functions.
//
// NOT YET CONNECTED: `find_zone` knows no zone, so every zone name is treated as unknown and
// each caller fails with its own "unknown zone" message. The compiled-in zone database plugs
// in by implementing the three functions below (temporal_zone.cpp); every caller (time(),
// datetime(), the offset parser) already resolves names through them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "result/temporal.h"

namespace tarn {

// A zone found by its exact, case-sensitive name. Trivially copyable; valid for the process.
struct ZoneHandle {
  const void* zone = nullptr;
};

// The zero, one or two offsets a local date-time has in a zone: none in a forward change,
// two in a backward one (the earlier instant, the offset in force before the change, first).
struct LocalOffsets {
  int count = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
};

std::optional<ZoneHandle> find_zone(std::string_view name);
// The zone's total offset (standard plus daylight saving) at a UTC instant, seconds east.
std::int32_t zone_offset_at(ZoneHandle zone, const CivilDateTime& utc);
LocalOffsets zone_offsets_for_local(ZoneHandle zone, const CivilDateTime& local);

}  // namespace tarn
