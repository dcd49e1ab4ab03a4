// Equality, partial comparison and the sort order, with the table of where they and the debug
// text identity disagree.
#include <gtest/gtest.h>

#include <limits>

#include "result/stable_sort.h"
#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// Runs pairs of values through equality, partial comparison, sort comparison and debug-text
// identity, mostly from tables of labelled cases. The first test puts the four side by side, and
// later ones take equality, partial comparison, sorting and truthiness in turn. Equality gives yes
// or no, and partial comparison may give no answer. Sorting must always give one, so it ranks
// kinds against each other and calls some unequal values Equal. NaN gets a named constant because
// it is where these rules part most often.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Partial = std::optional<Ordering>;
// No answer is a result of its own: it means the two values cannot be ordered, which differs from
// Equal.
constexpr Partial kNone = std::nullopt;
constexpr Ordering kLess = Ordering::Less;
constexpr Ordering kEqual = Ordering::Equal;
constexpr Ordering kGreater = Ordering::Greater;

// Nodes get no labels, and relationships all get type R and endpoints 0, so paths built here
// differ only in their ids and lengths. The two lists are not checked against each other.
PathValue path_of(std::vector<std::uint64_t> node_ids, std::vector<std::uint64_t> rel_ids) {
  PathValue path;
  for (auto id : node_ids) path.nodes.push_back(node_value(id));
  for (auto id : rel_ids) path.relationships.push_back(rel_value(id, "R", 0, 0));
  return path;
}

// One pair with the answer expected from each relation. The last field serves two checks: whether
// the debug texts match and whether the values count as identical.
struct RelationCase {
  const char* label;
  Value a;
  Value b;
  bool equals;
  Partial partial;
  Ordering sort;
  bool same_text;
};

TEST(Compare, WhereTheRelationsDisagree) {
  // The integer 2^53+1 has no exact double and rounds to 2^53, so it equals that float. Maps with
  // the same entries in another order are equal and sort as equal, yet partial comparison gives
  // none, even for a map and itself. 10:00 at +01:00 and 09:00 at UTC order as equal but are not
  // equal, whereas datetimes at one instant with different offsets are. One day and 86400 seconds
  // differ because days are compared before seconds.
  const RelationCase cases[] = {
      {"1 and 1.0", I(1), F(1.0), true, kEqual, kEqual, false},
      {"0.0 and -0.0", F(0.0), F(-0.0), true, kEqual, kEqual, false},
      {"NaN and NaN", F(kNaN), F(kNaN), false, kNone, kEqual, true},
      {"2^53+1 and 2^53", I(9007199254740993), F(9007199254740992.0), true, kEqual, kEqual, false},
      {"maps in other orders", M({{"a", I(1)}, {"b", I(2)}}), M({{"b", I(2)}, {"a", I(1)}}), true,
       kNone, kEqual, false},
      {"a map and itself", M({{"a", I(1)}}), M({{"a", I(1)}}), true, kNone, kEqual, true},
      {"node snapshots", node(1, {}, entries({{"x", I(1)}})), node(1, {}, entries({{"x", I(2)}})),
       true, kNone, kEqual, false},
      {"paths, other relationships", Value::path(path_of({1, 2}, {7})),
       Value::path(path_of({1, 2}, {8})), false, kNone, kEqual, false},
      {"times at two offsets", time(10, 0, 0, 0, 3600), time(9, 0, 0, 0, 0), false, kEqual, kEqual,
       false},
      {"one instant two offsets", datetime(cdt(2024, 1, 1, 12, 0, 0), 3600),
       datetime(cdt(2024, 1, 1, 12, 0, 0), 0), true, kEqual, kEqual, false},
      {"zone names differ", datetime(cdt(2024, 1, 1, 12, 0, 0), 0, "A"),
       datetime(cdt(2024, 1, 1, 12, 0, 0), 0, "B"), false, kEqual, kEqual, false},
      {"zone name and none", datetime(cdt(2024, 1, 1, 12, 0, 0), 0, "A"),
       datetime(cdt(2024, 1, 1, 12, 0, 0), 0), false, kEqual, kEqual, false},
      {"date and extended date", date(2024, 1, 1), ext_date(2024, 1, 1), false, kNone, kEqual,
       false},
      {"time and local time", time(1, 0, 0, 0, 0), local_time(1, 0, 0), false, kNone, kEqual,
       false},
      {"day against 86400 s", duration(0, 1, 0), duration(0, 0, 86400), false, kGreater, kGreater,
       false},
      {"vectors [NaN] and [1]", vec(1, {std::numeric_limits<float>::quiet_NaN()}), vec(1, {1}),
       false, kNone, kEqual, false},
      {"null and null", N(), N(), true, kEqual, kEqual, true},
      {"1 and \"1\"", I(1), S("1"), false, kNone, kGreater, false},
  };
  for (const RelationCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(value_equals(c.a, c.b), c.equals);
    EXPECT_EQ(partial_compare_values(c.a, c.b), c.partial);
    // Where partial comparison gives none, sorting still answers: 1 sorts after "1" because
    // strings come before numbers.
    EXPECT_EQ(sort_compare_values(c.a, c.b), c.sort);
    EXPECT_EQ(format_value_debug(c.a) == format_value_debug(c.b), c.same_text);
    // Identity has to agree with equal debug text in each row, so 1 and 1.0 are equal values but
    // not identical, and NaN is identical to NaN without being equal to it.
    EXPECT_EQ(value_identity_equal(c.a, c.b), c.same_text);
  }
}

TEST(Compare, PartialComparison) {
  // Lists are decided by the first pair that is not equal: [0, NaN] against [1, 2] is Less before
  // NaN is reached, while [1, NaN] gets to it and has no answer. Strings compare as unsigned
  // bytes, so 0xC3, which is 195, comes after z at 122; as a signed char it would be negative and
  // come first. Times have their offset subtracted without wrapping: 00:30 at +01:00 becomes -1800
  // seconds, before midnight UTC and not 23:30.
  const struct {
    const char* label;
    Value a;
    Value b;
    Partial expected;
  } cases[] = {
      {"null null", N(), N(), kEqual},
      {"null 1", N(), I(1), kNone},
      {"1 null", I(1), N(), kNone},
      {"1 < 1.5", I(1), F(1.5), kLess},
      {"NaN and 1", F(kNaN), I(1), kNone},
      {"integer extremes", I(std::numeric_limits<std::int64_t>::min()),
       I(std::numeric_limits<std::int64_t>::max()), kLess},
      {"string and 1", S("a"), I(1), kNone},
      {"false < true", B(false), B(true), kLess},
      {"strings by bytes", S("Z"), S("a"), kLess},
      {"prefix is less", S("ab"), S("abc"), kLess},
      {"bytes unsigned", S("\xC3\xA9"), S("z"), kGreater},
      {"[1,2] < [1,3]", L({I(1), I(2)}), L({I(1), I(3)}), kLess},
      {"[1,2] > [1]", L({I(1), I(2)}), L({I(1)}), kGreater},
      {"[1,NaN] vs [1,2]", L({I(1), F(kNaN)}), L({I(1), I(2)}), kNone},
      {"first pair decides", L({I(0), F(kNaN)}), L({I(1), I(2)}), kLess},
      {"nested none", L({L({F(kNaN)}), I(1)}), L({L({I(1)}), I(0)}), kNone},
      {"nested less", L({L({I(1), I(1)}), I(9)}), L({L({I(1), I(2)}), I(0)}), kLess},
      {"list of null and null", L({N()}), L({N()}), kEqual},
      {"map with itself", M({}), M({}), kNone},
      {"node with itself", node(1), node(1), kNone},
      {"normalised time", time(0, 30, 0, 0, 3600), time(0, 0, 0, 0, 0), kLess},
      {"normalised time reversed", time(0, 0, 0, 0, 0), time(0, 30, 0, 0, 3600), kGreater},
      {"datetime by instant", datetime(cdt(2024, 1, 1, 12, 0, 0), 3600, "X"),
       datetime(cdt(2024, 1, 1, 11, 0, 0), 0), kGreater},
      {"vector dims first", vec(2, {9, 9}), vec(3, {0, 0, 0}), kLess},
      {"vector NaN", vec(2, {1, std::numeric_limits<float>::quiet_NaN()}), vec(2, {1, 2}), kNone},
      {"extended dates", ext_date(-5, 1, 1), ext_date(-4, 1, 1), kLess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row is checked one way only, so a reversed case needs its own row, as the normalised
    // time has.
    EXPECT_EQ(partial_compare_values(c.a, c.b), c.expected);
  }
}

TEST(Compare, Equality) {
  // Nodes and relationships are equal by id alone, whatever their labels. List items use the same
  // equality, so integers match floats and a list holding NaN does not equal its twin. Durations
  // are compared field by field, with no conversion of a month into 30 days. One vector pair has
  // the same data but declares 2 and 3 dimensions, which is enough to make it unequal.
  const struct {
    const char* label;
    Value a;
    Value b;
    bool expected;
  } cases[] = {
      {"[1,2] and [1.0,2.0]", L({I(1), I(2)}), L({F(1), F(2)}), true},
      {"[NaN] and [NaN]", L({F(kNaN)}), L({F(kNaN)}), false},
      {"lists of other lengths", L({I(1)}), L({I(1), I(1)}), false},
      {"map missing key", M({{"a", I(1)}}), M({{"b", I(1)}}), false},
      {"map value differs", M({{"a", I(1)}}), M({{"a", I(2)}}), false},
      {"node by id", node(1, {"A"}), node(1, {"B"}), true},
      {"relationships by id", rel(1, "A", 1, 2), rel(2, "A", 1, 2), false},
      {"paths same ids", Value::path(path_of({1, 2}, {3})), Value::path(path_of({1, 2}, {3})),
       true},
      {"times same instant other offsets", time(10, 0, 0, 0, 3600), time(9, 0, 0, 0, 0), false},
      {"durations field by field", duration(1, 0, 0), duration(0, 30, 0), false},
      {"string and integer", S("1"), I(1), false},
      {"date and extended date", date(2024, 1, 1), ext_date(2024, 1, 1), false},
      {"vectors of other dims", vec(2, {1, 2}), vec(3, {1, 2}), false},
      {"equal vectors", vec(2, {1, 2}), vec(2, {1, 2}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(value_equals(c.a, c.b), c.expected);
    // Equality must not depend on the order of its arguments.
    EXPECT_EQ(value_equals(c.b, c.a), c.expected);
  }
}

// Containers and graph values sort first, then strings, booleans, numbers, temporal values,
// vectors and finally null. Integers and floats share one group and interleave by value, -1 then
// 1.5 then 2, with NaN after them.
TEST(Compare, SortOrderAcrossKinds) {
  // Ascending order of the sort groups, one representative or two each.
  const std::vector<Value> ascending = {
      M({}),
      node(5),
      rel(1, "R", 1, 1),
      L({}),
      Value::path(path_of({1}, {})),
      S(""),
      B(false),
      B(true),
      I(-1),
      F(1.5),
      I(2),
      F(kNaN),
      date(2024, 1, 1),
      time(1, 0, 0, 0, 0),
      datetime(cdt(2024, 1, 1, 0, 0, 0), 0),
      duration(0, 0, 1),
      vec(1, {0}),
      N(),
  };
  // All 18 by 18 pairs are compared, both ways round and each value with itself, so the list also
  // proves that the order has no contradictions among these values.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(format_value_debug(ascending[i]) + " vs " + format_value_debug(ascending[j]));
      const Ordering expected = i < j ? kLess : (i > j ? kGreater : kEqual);
      EXPECT_EQ(sort_compare_values(ascending[i], ascending[j]), expected);
    }
  }
  // Sorting a shuffled copy with the safe sort gives the same sequence back.
  std::vector<Value> shuffled = {ascending.rbegin(), ascending.rend()};
  // The input is the list reversed, so each pair starts out of order. The callback must be true
  // for Less alone: a sort needs a strict order, and answering true for Equal would break that.
  stable_sort_by(shuffled, [](const Value& a, const Value& b) {
    return sort_compare_values(a, b) == Ordering::Less;
  });
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    // Values are matched by debug text because value_equals would reject the NaN entry even in its
    // right place.
    EXPECT_EQ(format_value_debug(shuffled[i]), format_value_debug(ascending[i]));
  }
}

// Within one kind the comparison goes part by part, and the first difference decides. The rows
// pair an early part that points one way with a later part that points the other, so a wrong order
// of parts changes the result.
TEST(Compare, SortOrderWithinKinds) {
  // Months outrank days, so 1 month exceeds 400 days, and seconds outrank nanoseconds. Paths go by
  // node count before ids: two nodes with id 9 precede three with id 1. Maps are compared with
  // their keys sorted, so insertion order does not matter. In a vector a NaN pair ends the
  // comparison as Equal, and the later 1 against 2 is not looked at. An ordinary and an extended
  // local datetime are Equal whatever their years, here 1 and -999999.
  const struct {
    const char* label;
    Value a;
    Value b;
    Ordering expected;
  } cases[] = {
      {"2 and 2.0", I(2), F(2.0), kEqual},
      {"NaN after numbers", F(kNaN), F(std::numeric_limits<double>::infinity()), kGreater},
      {"NaN before dates", F(kNaN), date(-100, 1, 1), kLess},
      {"NaN after integers", F(kNaN), I(std::numeric_limits<std::int64_t>::max()), kGreater},
      {"integer extremes", I(std::numeric_limits<std::int64_t>::min()),
       I(std::numeric_limits<std::int64_t>::max()), kLess},
      {"-infinity before integers", F(-std::numeric_limits<double>::infinity()),
       I(std::numeric_limits<std::int64_t>::min()), kLess},
      {"{a:2} > {a:1}", M({{"a", I(2)}}), M({{"a", I(1)}}), kGreater},
      {"{a:1} < {b:0}", M({{"a", I(1)}}), M({{"b", I(0)}}), kLess},
      {"{a:1} < {a:1,b:0}", M({{"a", I(1)}}), M({{"a", I(1)}, {"b", I(0)}}), kLess},
      {"maps by sorted keys", M({{"b", I(1)}, {"a", I(2)}}), M({{"a", I(2)}, {"b", I(1)}}), kEqual},
      {"nested map values", M({{"a", L({M({{"x", I(1)}})})}}), M({{"a", L({M({{"x", I(0)}})})}}),
       kGreater},
      {"lists shorter first", L({I(1)}), L({I(1), N()}), kLess},
      {"lists of mixed kinds", L({S("a")}), L({I(1)}), kLess},
      {"month > 400 days", duration(1, 0, 0), duration(0, 400, 0), kGreater},
      {"1 s > 999999999 ns", duration(0, 0, 1), duration(0, 0, 0, 999'999'999), kGreater},
      {"-1 month < 0 s", duration(-1, 0, 0), duration(0, 0, 0), kLess},
      {"huge seconds no overflow", duration(0, 0, std::numeric_limits<std::int64_t>::max()),
       duration(0, 0, std::numeric_limits<std::int64_t>::min()), kGreater},
      {"2-node path < 3-node path", Value::path(path_of({9, 9}, {1})),
       Value::path(path_of({1, 1, 1}, {1, 1})), kLess},
      {"paths by node ids", Value::path(path_of({1, 3}, {1})), Value::path(path_of({1, 2}, {9})),
       kGreater},
      {"vector dims", vec(2, {9, 9}), vec(3, {0, 0, 0}), kLess},
      {"vector elements", vec(2, {1, 2}), vec(2, {1, 3}), kLess},
      {"vector shorter data", vec(2, {1}), vec(2, {1, 0}), kLess},
      {"vector NaN ends equal", vec(2, {std::numeric_limits<float>::quiet_NaN(), 1}),
       vec(2, {0, 2}), kEqual},
      {"time normalised", time(0, 30, 0, 0, 3600), time(0, 0, 0, 0, 0), kLess},
      {"local datetime vs extended", local_datetime(cdt(1, 1, 1, 0, 0, 0)),
       Value::extended_local_datetime({{-999999, 1, 1}, 0, 0, 0, 0}), kEqual},
      {"extended local datetimes", Value::extended_local_datetime({{5, 1, 1}, 0, 0, 0, 2}),
       Value::extended_local_datetime({{5, 1, 1}, 0, 0, 0, 1}), kGreater},
      {"null last", N(), vec(0, {}), kGreater},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sort_compare_values(c.a, c.b), c.expected);
    // The swapped call must give the opposite answer, and Equal must stay Equal; a sort could
    // misplace values if the two directions disagreed.
    const Ordering reversed =
        c.expected == kLess ? kGreater : (c.expected == kGreater ? kLess : kEqual);
    EXPECT_EQ(sort_compare_values(c.b, c.a), reversed);
  }
}

TEST(Compare, Truthiness) {
  // Null, false, zero of either sign and empty strings, lists, maps and vectors are false.
  // Contents do not count: a list holding just null and a vector holding just 0 are true. NaN is
  // true because it is not equal to zero, and a zero-length duration is true as well, since the
  // zero rule covers numbers only.
  const struct {
    Value value;
    bool truthy;
  } cases[] = {
      {N(), false},        {B(false), false}, {I(0), false},
      {F(-0.0), false},    {F(kNaN), true},   {I(-1), true},
      {S(""), false},      {S("x"), true},    {L({}), false},
      {L({N()}), true},    {M({}), false},    {vec(0, {}), false},
      {vec(1, {0}), true}, {node(1), true},   {duration(0, 0, 0), true},
  };
  for (const auto& c : cases) {
    // These rows have no label, so the debug text names the failing value.
    SCOPED_TRACE(format_value_debug(c.value));
    EXPECT_EQ(is_truthy(c.value), c.truthy);
  }
}

}  // namespace
}  // namespace tarn
