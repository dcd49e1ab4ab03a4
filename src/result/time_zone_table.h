// The compiled time-zone database the module carries: every zone and link name of the IANA
// database with its binary zone data. The table is generated at build time from the build
// machine's zone files, so the running module never reads zone data from the file system.
#pragma once

#include <span>
#include <string_view>

namespace tarn {

struct ZoneTableEntry {
  std::string_view name;  // exact, case-sensitive
  std::string_view data;  // the zone's compiled binary data
};

// Sorted by name, bytewise.
std::span<const ZoneTableEntry> zone_table();
// The database release the table was built from, such as "2025b".
std::string_view zone_table_version();

}  // namespace tarn
