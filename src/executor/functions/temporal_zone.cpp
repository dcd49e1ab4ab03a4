// Placeholder for the zone database: no zone is known yet (see temporal_zone.h).
#include "executor/functions/temporal_zone.h"

namespace tarn {

std::optional<ZoneHandle> find_zone(std::string_view /*name*/) { return std::nullopt; }

std::int32_t zone_offset_at(ZoneHandle /*zone*/, const CivilDateTime& /*utc*/) { return 0; }

LocalOffsets zone_offsets_for_local(ZoneHandle /*zone*/, const CivilDateTime& /*local*/) {
  return {};
}

}  // namespace tarn
