// Named time zones: exact-name lookup in the database compiled into the module, a zone's total
// offset at a UTC instant, and the offsets a local date-time has in a zone (none in a gap, two
// in an overlap). Names are checked against the compiled table before anything else, so an
// arbitrary text never reaches the zone loader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "result/temporal.h"

namespace tarn {

// A zone of the compiled database; cheap to copy.
class TimeZone {
 public:
  std::string_view name() const;

 private:
  friend std::optional<TimeZone> find_time_zone(std::string_view name);
  friend class TimeZoneAccess;
  explicit TimeZone(std::uint16_t index) : index_(index) {}
  std::uint16_t index_;
};

// The zone of exactly this name ("UTC", "Europe/Berlin"); none for any other text ("utc").
std::optional<TimeZone> find_time_zone(std::string_view name);

// The zone's total offset (standard plus daylight saving), in seconds east of UTC, at the
// instant `utc_seconds` after 1970-01-01T00:00:00Z.
std::int32_t zone_offset_at(TimeZone zone, std::int64_t utc_seconds);
// The same for a UTC date-time (its nanoseconds do not matter).
std::int32_t zone_offset_at(TimeZone zone, const CivilDateTime& utc);

// The offsets under which a local wall-clock time occurs in a zone.
struct LocalTimeOffsets {
  // 0: the time falls in a gap (clocks jumped over it); 1: it occurs once; 2: it occurs twice
  // (clocks went back), `first` being the offset before the change, giving the earlier instant.
  int count = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
};
LocalTimeOffsets zone_offsets_for_local(TimeZone zone, const CivilDateTime& local);

// The offset for a local time taking the earlier instant of an overlap; none in a gap.
std::optional<std::int32_t> earlier_offset_for_local(TimeZone zone, const CivilDateTime& local);

}  // namespace tarn
