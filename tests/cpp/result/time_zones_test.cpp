/*
 * Checks the compiled zone table against the zone list installed on the system, then the look-ups
 * and offset queries that rest on that table. A name goes through find_time_zone to a zone, which
 * is then asked in one of two directions. A UTC instant has exactly one offset, while a local time
 * can have none, one or two. The cctz library takes its zones from the table only after a first
 * offset query has installed it, so the test that calls cctz directly makes such a query
 * beforehand.
 */
#include "result/time_zones.h"

#include <cctz/time_zone.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "result/time_zone_table.h"

namespace tarn {
namespace {

// Stores the clock time as seconds since midnight, so 10:30 becomes 37800. The parts are not
// range-checked.
CivilDateTime at(std::int32_t year, std::uint8_t month, std::uint8_t day, std::uint32_t hour,
                 std::uint32_t minute, std::uint32_t second = 0) {
  return {{year, month, day}, {hour * 3600 + minute * 60 + second, 0}};
}

// An unknown name is recorded as a failure and answered with UTC, so the remaining cases still
// run. The fallback is looked up on every call, even when the name is found, so "UTC" has to be in
// the table.
TimeZone zone(std::string_view name) {
  const auto found = find_time_zone(name);
  EXPECT_TRUE(found.has_value()) << name;
  return found.value_or(*find_time_zone("UTC"));
}

// The table is the compiled database's own list of zones and links, nothing else of the folder.
TEST(TimeZoneTable, HoldsExactlyTheZonesAndLinksOfTheDatabaseSortedByName) {
  std::ifstream source("/usr/share/zoneinfo/tzdata.zi");
  ASSERT_TRUE(source) << "the build's zone list is missing";
  std::set<std::string> expected;
  std::string version;
  // A zone line starts with Z and has its name second. A link line starts with L and names its
  // target second and itself third, so the third field is the one to collect. Other lines add no
  // name.
  for (std::string line; std::getline(source, line);) {
    std::istringstream fields(line);
    std::string kind, first, second;
    fields >> kind >> first >> second;
    // The prefix is ten characters long, and what follows it is the version.
    if (line.starts_with("# version ")) version = line.substr(10);
    if (kind == "Z") expected.insert(first);
    if (kind == "L") expected.insert(second);
  }
  std::vector<std::string> names;
  for (const ZoneTableEntry& entry : zone_table()) {
    names.emplace_back(entry.name);
    // TZif is the signature that opens a compiled zone file.
    EXPECT_TRUE(entry.data.starts_with("TZif")) << entry.name;
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  // Building a set drops repeated names, so the comparison above cannot see them and the count has
  // to.
  EXPECT_EQ(names.size(), expected.size()) << "duplicate names";
  EXPECT_EQ(zone_table_version(), version);
}

// Every zone of the table loads from its compiled bytes (a zone that failed to load would
// quietly answer as UTC).
TEST(TimeZoneTable, EveryZoneLoadsFromTheTable) {
  zone_offset_at(zone("UTC"), std::int64_t{0});  // the first use installs the table as source
  for (const ZoneTableEntry& entry : zone_table()) {
    cctz::time_zone loaded;
    EXPECT_TRUE(cctz::load_time_zone(std::string(entry.name), &loaded)) << entry.name;
  }
  cctz::time_zone missing;
  // This name is not in the table, so loading it could succeed only if cctz had looked elsewhere.
  EXPECT_FALSE(cctz::load_time_zone("posixrules", &missing)) << "read from the file system";
}

TEST(TimeZones, NamesAreMatchedExactlyAndNothingOutsideTheTableIsFound) {
  for (std::string_view name : {"UTC", "Europe/Paris", "Europe/Berlin", "Etc/GMT+5",
                                "America/Argentina/ComodRivadavia", "US/Pacific", "Factory"}) {
    const auto found = find_time_zone(name);
    ASSERT_TRUE(found.has_value()) << name;
    // A link answers with the name it was asked by: US/Pacific does not turn into its target.
    EXPECT_EQ(found->name(), name);
  }
  for (std::string_view name :
       {"utc", "europe/berlin", "Europe/Berlin ", "", "Europe", "Mars/Base", "../../etc/passwd",
        "/usr/share/zoneinfo/UTC", "posixrules", "localtime", "posix/Europe/Paris", "right/UTC",
        "zone.tab", "Fixed/UTC+01:00"}) {
    EXPECT_FALSE(find_time_zone(name).has_value()) << name;
  }
  // The explicit length keeps the zero byte in the name. A look-up that stopped at the first zero
  // would wrongly find UTC.
  EXPECT_FALSE(find_time_zone(std::string_view("UTC\0", 4)).has_value());
}

TEST(TimeZones, TotalOffsetAtAUtcInstant) {
  struct Case {
    std::string_view zone;
    CivilDateTime utc;
    std::int32_t offset;
  };
  // Offsets are seconds east of UTC: 19800 is five and a half hours ahead, -12600 three and a half
  // behind. The Etc names count the other way round, so Etc/GMT+5 is five hours behind, -18000.
  const Case cases[] = {
      {"UTC", at(2020, 6, 15, 12, 0), 0},
      {"Europe/Paris", at(2020, 6, 15, 10, 30), 7200},
      {"Europe/Paris", at(2020, 1, 15, 10, 30), 3600},
      // The change happens at 01:00 UTC on the last Sunday of March: a second before and at it.
      {"Europe/Paris", at(2020, 3, 29, 0, 59, 59), 3600},
      {"Europe/Paris", at(2020, 3, 29, 1, 0), 7200},
      {"Asia/Kolkata", at(2020, 6, 15, 0, 0), 19800},
      {"America/St_Johns", at(2020, 1, 15, 0, 0), -12600},
      {"America/New_York", at(2020, 7, 4, 16, 0), -14400},
      {"Australia/Lord_Howe", at(2020, 1, 1, 0, 0), 39600},
      {"Australia/Lord_Howe", at(2020, 7, 1, 0, 0), 37800},
      {"Etc/GMT+5", at(2020, 7, 1, 0, 0), -18000},
      // Far from the table's transitions the zone's rule continues; before them, local mean time.
      {"Europe/Paris", at(200000, 7, 1, 0, 0), 7200},
      {"Europe/Paris", at(-200000, 7, 1, 0, 0), 561},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zone_offset_at(zone(c.zone), c.utc), c.offset) << c.zone << " " << c.utc.date.year;
  }
  // The same instant as the first Paris case, 2020-06-15 10:30 UTC, given as seconds since 1970.
  EXPECT_EQ(zone_offset_at(zone("Europe/Paris"), std::int64_t{1592217000}), 7200);
}

TEST(TimeZones, LocalTimesInGapsOverlapsAndOrdinaryHours) {
  struct Case {
    std::string_view zone;
    CivilDateTime local;
    LocalTimeOffsets expected;
  };
  // Expected values are the count, then the offsets, with zero for those that do not exist. In
  // Paris 02:00 up to 03:00 is skipped in March, so 03:00 itself is valid again. In October 02:30
  // happens twice, at 00:30 UTC with offset 7200 and at 01:30 UTC with 3600, and the earlier
  // instant is listed first.
  const Case cases[] = {
      {"Europe/Paris", at(2020, 6, 15, 12, 30), {1, 7200, 0}},
      {"Europe/Paris", at(2020, 3, 29, 2, 30), {0, 0, 0}},
      {"Europe/Paris", at(2020, 3, 29, 2, 0), {0, 0, 0}},
      {"Europe/Paris", at(2020, 3, 29, 3, 0), {1, 7200, 0}},
      {"Europe/Paris", at(2020, 3, 29, 1, 59, 59), {1, 3600, 0}},
      {"Europe/Paris", at(2020, 10, 25, 2, 30), {2, 7200, 3600}},
      {"Europe/Paris", at(2020, 10, 25, 2, 0), {2, 7200, 3600}},
      {"Europe/Paris", at(2020, 10, 25, 3, 0), {1, 3600, 0}},
      {"Europe/Berlin", at(2024, 3, 31, 2, 30), {0, 0, 0}},
      {"Europe/Berlin", at(2024, 10, 27, 2, 30), {2, 7200, 3600}},
      {"America/New_York", at(2024, 11, 3, 1, 30), {2, -14400, -18000}},
      // Half-hour daylight saving.
      {"Australia/Lord_Howe", at(2024, 4, 7, 1, 45), {2, 39600, 37800}},
      {"UTC", at(2024, 3, 31, 2, 30), {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const LocalTimeOffsets got = zone_offsets_for_local(zone(c.zone), c.local);
    EXPECT_EQ(got.count, c.expected.count) << c.zone << " " << c.local.time.seconds;
    EXPECT_EQ(got.first, c.expected.first) << c.zone << " " << c.local.time.seconds;
    EXPECT_EQ(got.second, c.expected.second) << c.zone << " " << c.local.time.seconds;
  }
  EXPECT_EQ(earlier_offset_for_local(zone("Europe/Paris"), at(2020, 10, 25, 2, 30)), 7200);
  // In a gap there is no offset to choose, so the answer is empty and not a neighbouring offset.
  EXPECT_EQ(earlier_offset_for_local(zone("Europe/Paris"), at(2020, 3, 29, 2, 30)), std::nullopt);
}

}  // namespace
}  // namespace tarn
