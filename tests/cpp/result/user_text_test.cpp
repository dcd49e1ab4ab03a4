// User texts: what toString returns and what dates and times become at the host boundary.
#include <gtest/gtest.h>

#include <limits>

#include "result/text_format.h"
#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// Builds values by hand and compares the text the formatters give with exact expected strings. The
// first test sends a table of UserCase rows through format_value, the second does the same for
// format_duration_value with its own row type, and the last calls the offset, zone and fraction
// helpers directly. The expectations are non-fatal and each table row is traced by its label or
// text, so one run reports all the rows that differ.
struct UserCase {
  const char* label;
  Value value;
  const char* text;
};

TEST(UserText, Values) {
  PathValue one_step;
  one_step.nodes = {node_value(1), node_value(2)};
  one_step.relationships = {rel_value(3, "KNOWS", 1, 2)};
  PathValue two_steps;
  two_steps.nodes = {node_value(1, {"A"}), node_value(2), node_value(3)};
  // The property on the first relationship shows where its map lands: after the relationship's own
  // dashes and still inside the outer brackets, as in -[-[:R]- {w: 1}]->.
  two_steps.relationships = {rel_value(3, "R", 1, 2, entries({{"w", I(1)}})),
                             rel_value(4, "S", 2, 3)};
  // Some rows differ only in kind: year 10000 has a plus sign as a date but none as an extended
  // date, and a datetime drops zero seconds where a local datetime keeps them. Datetimes are built
  // from UTC and printed in local time: 08:58:59 with offset 3661 gives 10:00:00, so the zero
  // seconds vanish while the offset keeps its own as +01:01:01.
  const UserCase cases[] = {
      {"null", N(), "null"},
      {"float 1.0", F(1.0), "1"},
      {"float 100", F(100.0), "100"},
      {"float 0.1", F(0.1), "0.1"},
      {"negative zero", F(-0.0), "-0"},
      {"float -2", F(-2.0), "-2"},
      {"1e21 positional", F(1e21), "1000000000000000000000"},
      {"1e-7 positional", F(1e-7), "0.0000001"},
      {"nan", F(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {"-inf", F(-std::numeric_limits<double>::infinity()), "-inf"},
      {"string unquoted", S("a\"b"), "a\"b"},
      {"list", L({S("a"), N(), I(2)}), "[a, null, 2]"},
      {"empty list", L({}), "[]"},
      {"empty map", M({}), "{}"},
      {"map", M({{"b", I(1)}, {"a", L({F(0.5)})}}), "{b: 1, a: [0.5]}"},
      {"vector", vec(3, {1, 2, 3}), "vector(3, [...])"},
      {"bare node", node(1), "()"},
      {"node", node(1, {"A", "B"}, entries({{"name", S("Alice")}})), "(:A:B {name: Alice})"},
      {"relationship", rel(1, "KNOWS", 1, 2, entries({{"since", I(1)}})), "-[:KNOWS]- {since: 1}"},
      {"path", Value::path(one_step), "()-[-[:KNOWS]-]->()"},
      {"longer path", Value::path(two_steps), "(:A)-[-[:R]- {w: 1}]->()-[-[:S]-]->()"},
      {"empty path", Value::path({}), ""},
      {"date", date(2024, 1, 15), "2024-01-15"},
      {"date year 5", date(5, 1, 1), "0005-01-01"},
      {"date +10000", date(10000, 1, 1), "+10000-01-01"},
      {"extended date same day", ext_date(10000, 1, 1), "10000-01-01"},
      {"extended date -44", ext_date(-44, 3, 15), "-0044-03-15"},
      {"extended date 12345", ext_date(12345, 1, 2), "12345-01-02"},
      {"extended datetime", Value::extended_local_datetime({{-5, 1, 2}, 3, 4, 5, 500'000'000}),
       "-0005-01-02T03:04:05.5"},
      {"time utc", time(12, 30, 0, 0, 0), "12:30:00Z"},
      {"time fraction offset", time(12, 30, 0, 500'000'000, 3600), "12:30:00.5+01:00"},
      {"local time", local_time(1, 2, 3, 1000), "01:02:03.000001"},
      {"datetime no seconds", datetime(cdt(2024, 1, 15, 10, 0, 0), 0), "2024-01-15T10:00Z"},
      {"datetime seconds", datetime(cdt(2024, 1, 15, 10, 0, 5), 0), "2024-01-15T10:00:05Z"},
      {"datetime fraction", datetime(cdt(2024, 1, 15, 10, 0, 0, 123'456'789), 0),
       "2024-01-15T10:00:00.123456789Z"},
      {"datetime zone", datetime(cdt(2024, 1, 15, 12, 0, 0), 0, "Europe/London"),
       "2024-01-15T12:00Z[Europe/London]"},
      {"datetime offset seconds", datetime(cdt(2024, 1, 15, 8, 58, 59), 3661),
       "2024-01-15T10:00+01:01:01"},
      {"local datetime keeps seconds", local_datetime(cdt(2024, 1, 15, 10, 0, 0)),
       "2024-01-15T10:00:00"},
  };
  for (const UserCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(format_value(c.value), c.text);
  }
}

// Months, days and seconds stay apart, but seconds and nanos are joined before printing: 1 s with
// -1'000'000'000 ns is PT0S. Each printed part carries its own sign, so -3661 s is -1H-1M-1S. In
// the last row the smallest 64-bit count leaves -1808 s after whole hours, which is -30M-8 before
// the fraction.
TEST(UserText, Durations) {
  const struct {
    DurationValue value;
    const char* text;
  } cases[] = {
      {{14, 3, 3661, 500'000'000}, "P1Y2M3DT1H1M1.5S"},
      {{-13, 0, 0, 0}, "P-1Y-1M"},
      {{0, 0, 0, 0}, "PT0S"},
      {{1, 0, 0, 0}, "P1M"},
      {{12, 0, 0, 0}, "P1Y"},
      {{0, 0, 90, 0}, "PT1M30S"},
      {{0, 0, 1, -1'000'000'000}, "PT0S"},
      {{0, 0, 0, -500'000'000}, "PT-0.5S"},
      {{0, 0, -3661, 0}, "PT-1H-1M-1S"},
      {{0, -2, 7200, 0}, "P-2DT2H"},
      {{0, 0, std::numeric_limits<std::int64_t>::max(), 999'999'999},
       "PT2562047788015215H30M7.999999999S"},
      {{0, 0, std::numeric_limits<std::int64_t>::min(), -999'999'999},
       "PT-2562047788015215H-30M-8.999999999S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_duration_value(c.value), c.text);
  }
}

TEST(UserText, OffsetsAndZones) {
  // A zero offset reads +00:00 here, while format_value writes Z for it.
  EXPECT_EQ(time_offset_text({tod(1, 0, 0), 0}), "+00:00");
  EXPECT_EQ(time_offset_text({tod(1, 0, 0), -19800}), "-05:30");
  // With a null zone pointer the text falls back to the offset; a named zone gives the name alone.
  DateTimeValue plain{cdt(2024, 1, 1, 0, 0, 0), 3600, nullptr};
  EXPECT_EQ(datetime_timezone_text(plain), "+01:00");
  DateTimeValue named{cdt(2024, 1, 1, 0, 0, 0), 0, std::make_shared<const std::string>("UTC")};
  EXPECT_EQ(datetime_timezone_text(named), "UTC");
  std::string fraction;
  // The digits come without the point: 1000 ns is 000001000 in nine places, and the trailing zeros
  // are dropped.
  append_fraction(fraction, 1000);
  EXPECT_EQ(fraction, "000001");
}

}  // namespace
}  // namespace tarn
