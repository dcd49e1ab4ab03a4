// Debug texts: the identity key of DISTINCT and grouping, so each character is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "result/text_format.h"
#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// Compares the debug text of values with exact expected strings, since two values with the same
// text fall into one group. Whole values come first, then the pieces they are built from: floats,
// quoted strings and, apart from the debug text, type names. A change in spacing, field order or
// number format therefore fails here, and could also merge or split groups. Each case holds a
// label for the failure trace, the value and its full text.
struct DebugCase {
  const char* label;
  Value value;
  const char* text;
};

TEST(DebugText, WholeValues) {
  // The path is built by hand to have one labelled node, one bare node and a relationship with a
  // property. Inside a path these print without the outer Node(...) or Relationship(...) wrapper.
  PathValue path;
  path.nodes = {node_value(1, {"A"}), node_value(2)};
  path.relationships = {rel_value(5, "KNOWS", 1, 2, entries({{"since", I(2020)}}))};
  // Fractions take 3, 6 or 9 digits, the fewest that are exact: 2000 ns gives .000002, but 1500 ns
  // needs .000001500. A leap second is second 59 with over a billion nanoseconds, so 1,500,000,000
  // prints as 60.500. Years above 9999 get a plus sign. Datetimes are given in UTC and print
  // shifted by their offset: 23:00 at 7200 seconds becomes 01:00 the next day. Vector items keep
  // 32-bit digits, since 0.1f widened to double would print as 0.10000000149011612.
  const DebugCase cases[] = {
      {"null", N(), "Null"},
      {"true", B(true), "Boolean(true)"},
      {"negative int", I(-5), "Integer(-5)"},
      {"int min", I(std::numeric_limits<std::int64_t>::min()), "Integer(-9223372036854775808)"},
      {"float one", F(1), "Float(1.0)"},
      {"list", L({I(1), N()}), "List([Integer(1), Null])"},
      {"empty list", L({}), "List([])"},
      {"empty map", M({}), "Map({})"},
      {"map order kept", M({{"b", I(1)}, {"a", S("x")}}),
       "Map({\"b\": Integer(1), \"a\": String(\"x\")})"},
      {"nested", L({L({M({{"k", L({})}})})}), "List([List([Map({\"k\": List([])})])])"},
      {"bare node", node(7), "Node(NodeValue { id: 7, labels: [], properties: {} })"},
      {"node", node(3, {"A", "B"}, entries({{"name", S("Al")}})),
       "Node(NodeValue { id: 3, labels: [\"A\", \"B\"], properties: {\"name\": String(\"Al\")} "
       "})"},
      {"relationship", rel(9, "R", 1, 2),
       "Relationship(RelationshipValue { id: 9, rel_type: \"R\", start_node_id: 1, end_node_id: "
       "2, properties: {} })"},
      {"path", Value::path(path),
       "Path(PathValue { nodes: [NodeValue { id: 1, labels: [\"A\"], properties: {} }, "
       "NodeValue { id: 2, labels: [], properties: {} }], relationships: [RelationshipValue { "
       "id: 5, rel_type: \"KNOWS\", start_node_id: 1, end_node_id: 2, properties: {\"since\": "
       "Integer(2020)} }] })"},
      {"date", date(2024, 3, 5), "Date(DateValue { date: 2024-03-05 })"},
      {"date year -1", date(-1, 1, 2), "Date(DateValue { date: -0001-01-02 })"},
      {"date year 10000", date(10000, 1, 1), "Date(DateValue { date: +10000-01-01 })"},
      {"date year 12345", date(12345, 1, 1), "Date(DateValue { date: +12345-01-01 })"},
      {"time", time(9, 30, 0, 0, 3600), "Time(TimeValue { time: 09:30:00, offset: +01:00 })"},
      {"time west", time(9, 30, 0, 0, -19800),
       "Time(TimeValue { time: 09:30:00, offset: -05:30 })"},
      {"time 30s east", time(9, 30, 0, 0, 30),
       "Time(TimeValue { time: 09:30:00, offset: +00:00:30 })"},
      {"time utc", time(0, 0, 0, 0, 0), "Time(TimeValue { time: 00:00:00, offset: +00:00 })"},
      {"local time millis", local_time(9, 30, 0, 250'000'000),
       "LocalTime(LocalTimeValue { time: 09:30:00.250 })"},
      {"one nanosecond", local_time(0, 0, 0, 1),
       "LocalTime(LocalTimeValue { time: 00:00:00.000000001 })"},
      {"micro multiple", local_time(0, 0, 0, 1500),
       "LocalTime(LocalTimeValue { time: 00:00:00.000001500 })"},
      {"micros", local_time(0, 0, 0, 2000), "LocalTime(LocalTimeValue { time: 00:00:00.000002 })"},
      {"leap second", local_time(23, 59, 59, 1'500'000'000),
       "LocalTime(LocalTimeValue { time: 23:59:60.500 })"},
      {"datetime", datetime(cdt(2024, 3, 5, 8, 30, 0), 3600),
       "DateTime(DateTimeValue { datetime: 2024-03-05T09:30:00+01:00, timezone_name: None })"},
      {"datetime crossing a day", datetime(cdt(2024, 12, 31, 23, 0, 0), 7200, "Europe/Kyiv"),
       "DateTime(DateTimeValue { datetime: 2025-01-01T01:00:00+02:00, timezone_name: "
       "Some(\"Europe/Kyiv\") })"},
      {"local datetime", local_datetime(cdt(2024, 1, 2, 3, 4, 5, 6000)),
       "LocalDateTime(LocalDateTimeValue { datetime: 2024-01-02T03:04:05.000006 })"},
      {"duration", duration(14, 2, 30),
       "Duration(DurationValue { months: 14, days: 2, seconds: 30, nanos: 0 })"},
      {"extended date", ext_date(12345, 1, 2),
       "ExtendedDate(ExtendedDateValue { year: 12345, month: 1, day: 2 })"},
      {"extended local datetime", Value::extended_local_datetime({{-300000, 12, 31}, 23, 5, 9, 10}),
       "ExtendedLocalDateTime(ExtendedLocalDateTimeValue { date: ExtendedDateValue { year: "
       "-300000, month: 12, day: 31 }, hour: 23, minute: 5, second: 9, nanosecond: 10 })"},
      {"vector", vec(2, {1.0f, 0.5f}), "Vector(VectorValue { dimensions: 2, data: [1.0, 0.5] })"},
      {"vector 32-bit digits", vec(3, {0.1f, 1e16f, -0.0f}),
       "Vector(VectorValue { dimensions: 3, data: [0.1, 1e16, -0.0] })"},
  };
  for (const DebugCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(format_value_debug(c.value), c.text);
  }
}

TEST(DebugText, Floats) {
  // The text has the fewest digits that read back as the same double, so 0.1 + 0.2 shows its last
  // digit while 0.5 stays short. Exponents start at 1e16 and below 0.0001; in between, whole
  // numbers end in .0, which keeps them apart from integers. Negative zero keeps its sign, so it
  // groups apart from 0.0 although the two are equal. NaN loses its sign, so both forms share one
  // group.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {9e-5, "9e-5"},
      {1e-5, "1e-5"},
      {1.25e-7, "1.25e-7"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {100.0, "100.0"},
      {0.5, "0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {-2.5, "-2.5"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_debug_text(c.value), c.text);
  }
}

TEST(DebugText, QuotedTextEscapes) {
  // Printable characters stay as UTF-8, while combining marks, control and format characters,
  // unusual spaces, private-use and unassigned code points become lower-case hex without leading
  // zeros. The bytes C2 A0, for example, decode to a0. A double quote is escaped but a single
  // quote is not. An invalid byte becomes fffd, so different invalid bytes can share one text.
  const struct {
    const char* input;
    const char* text;
  } cases[] = {
      {"a\nb\tc\\d\"e", "\"a\\nb\\tc\\\\d\\\"e\""},
      {"\r", "\"\\r\""},
      {"it's", "\"it's\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // é as itself
      {"e\xCC\x81", "\"e\\u{301}\""},      // combining acute accent
      {"\xC2\xA0", "\"\\u{a0}\""},         // no-break space
      {"\x7F", "\"\\u{7f}\""},
      {"\x01", "\"\\u{1}\""},
      {"\xE2\x80\x8B", "\"\\u{200b}\""},             // zero-width space (Cf)
      {"\xE2\x80\xA8", "\"\\u{2028}\""},             // line separator
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // emoji as itself
      {"\xF3\xB0\x80\x80", "\"\\u{f0000}\""},        // private use
      {"\xEF\xBF\xBF", "\"\\u{ffff}\""},             // unassigned
      {"\xFF", "\"\\u{fffd}\""},                     // invalid byte
      {" ", "\" \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quoted_text(c.input), c.text);
  }
  // The length of 3 is needed because a string built from the bare literal would stop at the zero
  // byte and hold just "a". For the same reason this case cannot sit in the table of C strings.
  // Zero has its own short escape instead of the hex form.
  EXPECT_EQ(format_value_debug(S(std::string("a\0b", 3))), "String(\"a\\0b\")");
}

TEST(DebugText, TypeNames) {
  // The extended kinds report a plain DATE and LOCAL DATE TIME, although their debug texts carry
  // the Extended prefix. A type name therefore cannot tell which representation a value uses, and
  // two values with the same type name may still group apart.
  EXPECT_EQ(type_name(ext_date(12345, 1, 1)), "DATE");
  EXPECT_EQ(type_name(Value::extended_local_datetime({})), "LOCAL DATE TIME");
  EXPECT_EQ(type_name(local_time(1, 2, 3)), "LOCAL TIME");
  EXPECT_EQ(type_name(datetime(cdt(2024, 1, 1, 0, 0, 0), 0)), "DATE TIME");
  EXPECT_EQ(type_name(N()), "NULL");
  EXPECT_EQ(type_name(vec(1, {1})), "VECTOR");
}

}  // namespace
}  // namespace tarn
