// The temporal constructors read "now" from the statement clock only, so a pinned source makes
// every reader's answer exact.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "executor/functions/registry.h"
#include "executor/functions/statement_clock.h"
#include "registry_calls.h"
#include "value_builders.h"

namespace tarn {
namespace {

// 2024-02-29T23:59:58.123456789Z.
UtcInstant pinned_instant() {
  // Two seconds before midnight on a leap day, with all nine fraction digits in use, so a slip in
  // the date, the rounding or the time zone would show in the text.
  return UtcInstant{std::chrono::seconds{1709251198} + std::chrono::nanoseconds{123456789}};
}

int g_reads = 0;
UtcInstant counted_pinned_instant() {
  ++g_reads;
  return pinned_instant();
}

// Takes the arguments by value because a function receives a mutable span and may move from it. A
// missing name gives "(unknown)" and a failed call its error text, so either shows up as a plain
// string mismatch.
std::string call_text(const FunctionRegistry& registry, std::string_view name,
                      std::vector<Value> arguments = {}) {
  const BuiltinFunction function = testing::find_function(registry, name);
  if (!function) return "(unknown)";
  Result<Value> result = function(arguments);
  return result ? format_value(*result) : result.error().text();
}

TEST(TemporalClock, EveryReaderSeesThePinnedInstant) {
  ScopedClockSource pinned(pinned_instant);
  const FunctionRegistry registry = build_function_registry();
  const struct {
    std::string_view name;
    std::string_view text;
  } cases[] = {
      {"date", "2024-02-29"},
      {"time", "23:59:58.123456789Z"},
      {"localtime", "23:59:58.123456789"},
      {"datetime", "2024-02-29T23:59:58.123456789Z"},
      {"localdatetime", "2024-02-29T23:59:58.123456789"},
      {"date.statement", "2024-02-29"},
      {"datetime.realtime", "2024-02-29T23:59:58.123456789Z"},
      {"localtime.transaction", "23:59:58.123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call_text(registry, c.name), c.text);
  }
}

TEST(TemporalClock, MapDefaultsTakeThePinnedYear) {
  ScopedClockSource pinned(pinned_instant);
  const FunctionRegistry registry = build_function_registry();
  using testing::I;
  using testing::M;
  // Only the year comes from the clock; month and day fall back to 1, not to the pinned 02-29.
  EXPECT_EQ(call_text(registry, "date", {M({})}), "2024-01-01");
  // Day 29 is valid in February because the defaulted year, 2024, is a leap year.
  EXPECT_EQ(call_text(registry, "date", {M({{"month", I(2)}, {"day", I(29)}})}), "2024-02-29");
  EXPECT_EQ(call_text(registry, "datetime", {M({{"hour", I(5)}})}), "2024-01-01T05:00Z");
  // Week 1 of 2025 starts on Monday 30 December 2024, so the calendar year of the result is one
  // less than the year given.
  EXPECT_EQ(call_text(registry, "localdatetime", {M({{"week", I(1)}, {"year", I(2025)}})}),
            "2024-12-30T00:00:00");
}

TEST(TemporalClock, OneReadPerStatementAndNoneWithoutANowReader) {
  g_reads = 0;
  ScopedClockSource pinned(counted_pinned_instant);
  const FunctionRegistry registry = build_function_registry();
  EXPECT_EQ(call_text(registry, "date", {testing::S("2020-01-01")}), "2020-01-01");
  EXPECT_EQ(call_text(registry, "time", {testing::S("12:00+01:00")}), "12:00:00+01:00");
  EXPECT_EQ(g_reads, 0) << "parsing a text reads no clock";
  // All three calls need the current time, the empty map for its year, yet they share the instant
  // stored by the first, so the count reaches 1 and stays there until the clock is cleared.
  call_text(registry, "date");
  call_text(registry, "datetime");
  call_text(registry, "date", {testing::M({})});
  EXPECT_EQ(g_reads, 1);
  clear_statement_clock();
  call_text(registry, "localtime");
  EXPECT_EQ(g_reads, 2);
}

}  // namespace
}  // namespace tarn
