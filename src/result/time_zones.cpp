#include "result/time_zones.h"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>
#include <cctz/zone_info_source.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "result/time_zone_table.h"

namespace tarn {
namespace {

// Serves one zone's compiled bytes to the zone loader in place of a file.
class MemoryZoneSource final : public cctz::ZoneInfoSource {
 public:
  explicit MemoryZoneSource(std::string_view data) : data_(data) {}

  std::size_t Read(void* ptr, std::size_t size) override {
    size = std::min(size, data_.size() - position_);
    std::memcpy(ptr, data_.data() + position_, size);
    position_ += size;
    return size;
  }
  int Skip(std::size_t offset) override {
    if (offset > data_.size() - position_) return -1;
    position_ += offset;
    return 0;
  }
  std::string Version() const override { return std::string(zone_table_version()); }

 private:
  std::string_view data_;
  std::size_t position_ = 0;
};

const ZoneTableEntry* find_entry(std::string_view name) {
  const auto table = zone_table();
  const auto it = std::lower_bound(
      table.begin(), table.end(), name,
      [](const ZoneTableEntry& entry, std::string_view wanted) { return entry.name < wanted; });
  if (it == table.end() || it->name != name) return nullptr;
  return &*it;
}

// The loader's only source of zone data: the compiled table. The file-system fallback it is
// handed is never called, so no zone file is ever opened and the machine's zone files do not
// change an answer.
std::unique_ptr<cctz::ZoneInfoSource> compiled_zone_source(
    const std::string& name,
    const std::function<std::unique_ptr<cctz::ZoneInfoSource>(const std::string&)>&) {
  const ZoneTableEntry* entry = find_entry(name);
  if (entry == nullptr) return nullptr;
  return std::make_unique<MemoryZoneSource>(entry->data);
}

// Zones are loaded on first use and kept for the life of the process.
constexpr std::size_t kMaxZones = 1024;

struct LoadedZones {
  std::array<std::once_flag, kMaxZones> once;
  std::array<cctz::time_zone, kMaxZones> zones;
};

LoadedZones& loaded_zones() {
  static LoadedZones* zones = [] {
    cctz_extension::zone_info_source_factory = compiled_zone_source;
    return new LoadedZones();
  }();
  return *zones;
}

using Seconds = std::chrono::duration<std::int64_t>;
using SecondsPoint = std::chrono::time_point<std::chrono::system_clock, Seconds>;

cctz::civil_second civil_second_of(const CivilDateTime& datetime) {
  const std::uint32_t seconds = datetime.time.seconds;
  return cctz::civil_second(datetime.date.year, datetime.date.month, datetime.date.day,
                            seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Seconds since the epoch of a civil second read as if it were UTC.
std::int64_t epoch_seconds_of(const cctz::civil_second& civil) {
  return cctz::convert(civil, cctz::utc_time_zone()).time_since_epoch().count();
}

}  // namespace

// The bridge from a TimeZone to its loaded zone.
class TimeZoneAccess {
 public:
  static const cctz::time_zone& zone(TimeZone zone) {
    LoadedZones& loaded = loaded_zones();
    const std::uint16_t index = zone.index_;
    std::call_once(loaded.once[index], [&] {
      // The name comes from the table, so the load cannot miss; a failed load would leave UTC.
      cctz::load_time_zone(std::string(zone_table()[index].name), &loaded.zones[index]);
    });
    return loaded.zones[index];
  }
};

std::string_view TimeZone::name() const { return zone_table()[index_].name; }

std::optional<TimeZone> find_time_zone(std::string_view name) {
  const ZoneTableEntry* entry = find_entry(name);
  if (entry == nullptr) return std::nullopt;
  static_assert(kMaxZones <= 65536);
  const auto index = static_cast<std::size_t>(entry - zone_table().data());
  if (index >= kMaxZones) return std::nullopt;
  return TimeZone(static_cast<std::uint16_t>(index));
}

std::int32_t zone_offset_at(TimeZone zone, std::int64_t utc_seconds) {
  const SecondsPoint instant{Seconds(utc_seconds)};
  return TimeZoneAccess::zone(zone).lookup(instant).offset;
}

std::int32_t zone_offset_at(TimeZone zone, const CivilDateTime& utc) {
  return zone_offset_at(zone, epoch_seconds_of(civil_second_of(utc)));
}

LocalTimeOffsets zone_offsets_for_local(TimeZone zone, const CivilDateTime& local) {
  const cctz::civil_second civil = civil_second_of(local);
  const cctz::time_zone::civil_lookup found = TimeZoneAccess::zone(zone).lookup(civil);
  const std::int64_t local_seconds = epoch_seconds_of(civil);
  const auto offset_from = [&](const auto& instant) {
    return static_cast<std::int32_t>(local_seconds - instant.time_since_epoch().count());
  };
  switch (found.kind) {
    case cctz::time_zone::civil_lookup::UNIQUE:
      return {.count = 1, .first = offset_from(found.pre), .second = 0};
    case cctz::time_zone::civil_lookup::REPEATED:
      return {.count = 2, .first = offset_from(found.pre), .second = offset_from(found.post)};
    case cctz::time_zone::civil_lookup::SKIPPED:
      return {};
  }
  return {};
}

std::optional<std::int32_t> earlier_offset_for_local(TimeZone zone, const CivilDateTime& local) {
  const LocalTimeOffsets offsets = zone_offsets_for_local(zone, local);
  if (offsets.count == 0) return std::nullopt;
  return offsets.first;
}

}  // namespace tarn
