// The aggregate accumulators: creation, per-value rules, DISTINCT, results and messages.
#include "executor/functions/aggregate.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "value_test_prelude.h"

namespace tarn {
namespace {

// The tests make an accumulator by name, feed it one value per row and finish it, then check the
// value or the error text. run_aggregate is that path, and the two large tables send each case
// through it once per way of feeding, with a new accumulator each time because finishing uses it
// up. A separate test feeds records by id to one accumulator and their values to another, and
// expects equal distinct counts.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The label tells apart rows that share a function name when one fails. For the percentile
// functions, extra carries the percentile, which goes to creation and not to the rows.
struct AggregateCase {
  std::string_view label;
  std::string_view name;
  bool distinct;
  std::vector<Value> extra;  // arguments after the first
  std::vector<Value> fed;    // one value per row, in order
  Value expected;
};

// The three ways a value can be fed; every one must give the same results and errors.
enum class Feed { Borrowed, Moved, Integers };
// The table tests loop over this array, so a new way of feeding is exercised only once it is
// listed here as well as handled in feed.
constexpr Feed kFeeds[] = {Feed::Borrowed, Feed::Moved, Feed::Integers};

Result<void> feed(AggregateAccumulator& accumulator, const Value& value, Feed how) {
  switch (how) {
    case Feed::Borrowed:
      return accumulator.add(value);
    case Feed::Moved:
      // The copy gives add a temporary it may consume while the table's own value stays intact for
      // the next feed.
      return accumulator.add(Value(value));
    case Feed::Integers:
      // Only Integers take the direct route and other kinds go through add, so a mixed row list
      // switches between both entry points on one accumulator. That checks that they share the
      // same state.
      if (const std::int64_t* integer = value.as_integer())
        return accumulator.add_integer(*integer);
      return accumulator.add(value);
  }
  return {};
}

// Creates, feeds and finishes; any error ends the run and is reported as its text.
Result<Value> run_aggregate(std::string_view name, bool distinct, const std::vector<Value>& extra,
                            const std::vector<Value>& fed, Feed how = Feed::Borrowed) {
  Result<AggregateAccumulator> accumulator = create_accumulator(name, distinct, extra);
  // An unknown name or a bad percentile argument ends the run here, before any row is fed, so such
  // errors appear even for an empty group.
  if (!accumulator) return std::unexpected(accumulator.error());
  for (const Value& value : fed) {
    Result<void> added = feed(*accumulator, value, how);
    if (!added) return std::unexpected(added.error());
  }
  // Finishing takes the accumulator as an rvalue, so it must not be used afterwards. It can still
  // fail: a sum of kMax and 1 is accepted row by row, because a later -1 could bring it back into
  // range, and only the final total decides on overflow.
  return std::move(*accumulator).finish();
}

// The same value, floats to the bit (same_value takes -0.0 for 0.0).
bool identical(const Value& a, const Value& b) {
  // The byte comparison applies only when both values are floats. It also lets a NaN match a NaN
  // of the same bits, which == would refuse. Any other pair, lists with floats inside included, is
  // left to same_value.
  const double* x = a.as_float();
  const double* y = b.as_float();
  if (x != nullptr && y != nullptr) return std::memcmp(x, y, sizeof(double)) == 0;
  return same_value(a, b);
}

// The DISTINCT rows show an identity that differs from numeric equality: 1 and 1.0 count as two,
// while two NaNs count as one. On a tie min and max keep the value that came first, so the minimum
// of 1.0 and 1 stays the float 1.0.
TEST(Aggregates, Results) {
  // The mean is 5 and the squared deviations add up to 32. Divided by all 8 values that is 4, so
  // stdevp gives exactly 2.0.
  const std::vector<Value> spread = {I(2), I(4), I(4), I(4), I(5), I(5), I(7), I(9)};
  // For percentileCont at 0.5 the position is 0.5 * 3 = 1.5, halfway between 2 and 3, which gives
  // 2.5. percentileDisc does not interpolate but picks a fed value, 3.0 at 0.5 and 2.0 at 0.4.
  const std::vector<Value> one_to_four = {I(1), I(2), I(3), I(4)};
  // Percentiles outside 0 to 1 are held to the ends: 1.2 gives position 1.2 * 2 = 2.4, past the
  // last index 2, and so 3.0, while -1 gives 1.0. The rows with 1e300 and NaN matter because
  // converting such a double to an integer index without a bound is undefined in C++.
  const std::vector<Value> one_to_three = {I(1), I(2), I(3)};
  // Several rows turn on 2^53 = 9007199254740992, above which a double cannot hold every integer.
  // Adding 1 to it as a double rounds back, so after a leading 0.0 two such additions change
  // nothing. With the integers first, they are summed exactly to 9007199254740994 before the float
  // joins. Likewise 1e16 + 1 + 1 - 1e16 averages to 0.0 in row order, not 0.5. The average of
  // extremes has the exact sum -4 over 5 values, hence -0.8.
  const AggregateCase cases[] = {
      // Empty groups.
      {"count of nothing", "count", false, {}, {}, I(0)},
      {"sum of nothing", "sum", false, {}, {}, I(0)},
      {"collect of nothing", "collect", false, {}, {}, L({})},
      {"avg of nothing", "avg", false, {}, {}, N()},
      {"min of nothing", "min", false, {}, {}, N()},
      {"stdev of nothing", "stdev", false, {}, {}, N()},
      {"percentileCont of nothing", "percentileCont", false, {F(0.5)}, {}, N()},
      // Nulls are skipped by every kind.
      {"count skips null", "count", false, {}, {I(1), N(), I(2)}, I(2)},
      {"sum of only nulls", "sum", false, {}, {N(), N()}, I(0)},
      {"min of only nulls", "min", false, {}, {N()}, N()},
      {"collect skips null", "collect", false, {}, {N(), I(1), N()}, L({I(1)})},
      // DISTINCT by debug-text identity, honoured by count and collect only.
      {"count distinct 1 vs 1.0", "count", true, {}, {I(1), I(1), F(1.0)}, I(2)},
      {"count distinct maps by order",
       "count",
       true,
       {},
       {M({{"a", I(1)}, {"b", I(2)}}), M({{"b", I(2)}, {"a", I(1)}})},
       I(2)},
      {"count distinct NaN", "count", true, {}, {NaN(), NaN()}, I(1)},
      {"collect distinct", "collect", true, {}, {I(1), I(1), I(2)}, L({I(1), I(2)})},
      {"collect keeps order", "collect", false, {}, {I(3), S("a"), I(3)}, L({I(3), S("a"), I(3)})},
      {"sum ignores distinct", "sum", true, {}, {I(1), I(1)}, I(2)},
      {"avg ignores distinct", "avg", true, {}, {I(1), I(1), I(4)}, F(2.0)},
      // sum: integers stay integers, any float makes a float.
      {"sum of integers", "sum", false, {}, {I(1), I(2)}, I(3)},
      {"sum with a float", "sum", false, {}, {I(1), F(2.5)}, F(3.5)},
      {"sum of whole floats", "sum", false, {}, {F(1.0), F(2.0)}, F(3.0)},
      // Integer sums are exact; only the total must fit in 64 bits.
      {"sum exact past 2^53", "sum", false, {}, {I(9007199254740993), I(0)}, I(9007199254740993)},
      {"sum leaves the range and comes back", "sum", false, {}, {I(kMax), I(1), I(-1)}, I(kMax)},
      {"sum below the range and back", "sum", false, {}, {I(kMin), I(-1), I(2)}, I(kMin + 1)},
      {"sum reaches the lowest integer", "sum", false, {}, {I(-kMax), I(-1)}, I(kMin)},
      {"sum of extremes", "sum", false, {}, {I(kMax), I(kMax), I(kMin), I(kMin)}, I(-2)},
      // From the first Float on, a float: the integers before it exactly, the rest in row order.
      {"sum float after large integers",
       "sum",
       false,
       {},
       {I(9007199254740992), I(1), I(1), F(0.5)},
       F(9007199254740994.0)},
      {"sum integers after a float round",
       "sum",
       false,
       {},
       {F(0.0), I(9007199254740992), I(1), I(1)},
       F(9007199254740992.0)},
      {"sum float past the integer range", "sum", false, {}, {I(kMax), I(kMax), F(0.0)}, F(0x1p64)},
      {"avg", "avg", false, {}, {I(1), I(2)}, F(1.5)},
      // min and max by the one global order: strings before numbers.
      {"min mixed", "min", false, {}, {I(3), S("a"), I(1)}, S("a")},
      {"max mixed", "max", false, {}, {I(3), S("a"), I(1)}, I(3)},
      {"min first of equals", "min", false, {}, {F(1.0), I(1)}, F(1.0)},
      {"max first of equals", "max", false, {}, {I(1), F(1.0)}, I(1)},
      // Standard deviations.
      {"stdevp", "stdevp", false, {}, spread, F(2.0)},
      {"stdev of one", "stdev", false, {}, {I(5)}, N()},
      {"stdevp of one", "stdevp", false, {}, {I(5)}, F(0.0)},
      // Percentiles, always floats.
      {"cont median", "percentileCont", false, {F(0.5)}, one_to_four, F(2.5)},
      {"disc median", "percentileDisc", false, {F(0.5)}, one_to_four, F(3.0)},
      {"disc 0.4", "percentileDisc", false, {F(0.4)}, one_to_four, F(2.0)},
      {"cont hi past end", "percentileCont", false, {F(1.2)}, one_to_three, F(3.0)},
      {"cont lo past end", "percentileCont", false, {F(1.5)}, one_to_three, F(3.0)},
      {"cont integer 2", "percentileCont", false, {I(2)}, one_to_three, F(3.0)},
      {"cont negative", "percentileCont", false, {I(-1)}, one_to_three, F(1.0)},
      {"cont single", "percentileCont", false, {F(0.5)}, {I(7)}, F(7.0)},
      {"cont unsorted input", "percentileCont", false, {F(0.5)}, {I(4), I(1), I(3), I(2)}, F(2.5)},
      {"cont huge percentile", "percentileCont", false, {F(1e300)}, one_to_three, F(3.0)},
      {"cont NaN percentile", "percentileCont", false, {NaN()}, one_to_three, F(1.0)},
      {"disc huge percentile", "percentileDisc", false, {F(1e300)}, one_to_three, F(3.0)},
      {"disc negative", "percentileDisc", false, {F(-0.5)}, one_to_three, F(1.0)},
      {"disc NaN sorts last", "percentileDisc", false, {F(0.0)}, {NaN(), I(2), I(1)}, F(1.0)},
      {"disc NaN is the largest", "percentileDisc", false, {F(1.0)}, {I(2), NaN(), I(1)}, NaN()},
      {"cont extra arguments ignored",
       "percentileCont",
       false,
       {F(0.5), S("x")},
       one_to_four,
       F(2.5)},
      // Names in any case.
      {"COUNT", "COUNT", false, {}, {I(1)}, I(1)},
      {"Collect", "Collect", false, {}, {I(1)}, L({I(1)})},
      // Integers among other kinds: an Integer fed alone meets what the others left.
      {"min integer after float", "min", false, {}, {F(1.5), I(1), I(2)}, I(1)},
      {"max float after integers", "max", false, {}, {I(1), I(3), F(2.5)}, I(3)},
      {"max float over integers", "max", false, {}, {I(1), F(3.5), I(3)}, F(3.5)},
      {"min integer below string", "min", false, {}, {S("a"), I(-5)}, S("a")},
      {"min integers with null", "min", false, {}, {N(), I(4), I(-2), N(), I(3)}, I(-2)},
      {"max of equal integers", "max", false, {}, {I(7), I(7)}, I(7)},
      {"max extremes",
       "max",
       false,
       {},
       {I(std::numeric_limits<std::int64_t>::min()), I(std::numeric_limits<std::int64_t>::max())},
       I(std::numeric_limits<std::int64_t>::max())},
      {"count distinct integers", "count", true, {}, {I(1), I(2), I(1), F(2.0)}, I(3)},
      {"collect distinct integers", "collect", true, {}, {I(2), I(2), I(1)}, L({I(2), I(1)})},
      {"avg float then integers", "avg", false, {}, {F(0.5), I(1), I(2)}, F(3.5 / 3.0)},
      // avg divides the exact integer sum once; from a Float on it adds in row order.
      {"avg of large integers",
       "avg",
       false,
       {},
       {I(9007199254740992), I(1), I(1)},
       F(9007199254740994.0 / 3.0)},
      {"avg of extremes", "avg", false, {}, {I(kMax), I(kMax), I(kMin), I(kMin), I(-2)}, F(-0.8)},
      {"avg past the integer range", "avg", false, {}, {I(kMax), I(kMax)}, F(0x1p63)},
      {"avg rounds in row order", "avg", false, {}, {F(1e16), I(1), I(1), F(-1e16)}, F(0.0)},
      {"stdevp of integers and a float", "stdevp", false, {}, {I(1), F(3.0)}, F(1.0)},
      {"disc of integers", "percentileDisc", false, {F(1.0)}, {I(3), I(9), I(1)}, F(9.0)},
  };
  for (const AggregateCase& c : cases) {
    for (Feed how : kFeeds) {
      // The feed is printed as its number: 0 for Borrowed, 1 for Moved, 2 for Integers.
      SCOPED_TRACE(::testing::Message() << c.label << ", feed " << static_cast<int>(how));
      Result<Value> result = run_aggregate(c.name, c.distinct, c.extra, c.fed, how);
      // The result may be dereferenced only after this check, and a failure here ends the whole
      // test, so later rows do not run.
      ASSERT_TRUE(result) << error_text(result);
      // The bitwise comparison matters for the rounding rows, where the expected float is one
      // exact value and a near miss means the order of additions changed.
      EXPECT_TRUE(identical(*result, c.expected));
    }
  }
}

// The sample form divides by one less than the number of values: 32 / 7 is about 4.571, whose root
// is about 2.13809. The root is not exact in a double, so this case is compared with a tolerance
// outside the table.
TEST(Aggregates, SampleStandardDeviation) {
  Result<Value> result =
      run_aggregate("stdev", false, {}, {I(2), I(4), I(4), I(4), I(5), I(5), I(7), I(9)});
  ASSERT_TRUE(result) << error_text(result);
  // as_float gives null for a value of another kind, so the kind is settled before the pointer is
  // read.
  ASSERT_NE(result->as_float(), nullptr);
  EXPECT_NEAR(*result->as_float(), 2.13809, 1e-5);
}

TEST(Aggregates, Errors) {
  struct ErrorCase {
    std::string_view name;
    std::vector<Value> extra;
    std::vector<Value> fed;
    std::string_view text;
  };
  // Three times kMax plus kMin is 2^64 - 3, still above kMax, so the one negative value does not
  // rescue that sum. A null after kMin and -1 does not clear the overflow either. The stdevp row
  // expects the message to say stdev(), as both deviations share that text. The percentile
  // argument rows feed nothing, which shows that creation itself refuses them, and Counts shows
  // that a name must match whole.
  const ErrorCase cases[] = {
      {"sum", {}, {I(1), S("a")}, "Type error: sum() requires numeric values, got STRING"},
      {"sum", {}, {I(kMax), I(1)}, "Aggregation error: sum() integer overflow"},
      {"sum", {}, {I(kMin), I(-1), N()}, "Aggregation error: sum() integer overflow"},
      {"sum",
       {},
       {I(kMax), I(kMax), I(kMax), I(kMin)},
       "Aggregation error: sum() integer overflow"},
      {"avg", {}, {L({})}, "Type error: avg() requires numeric values, got LIST"},
      {"stdev", {}, {B(true)}, "Type error: stdev() requires numeric values, got BOOLEAN"},
      {"stdevp", {}, {S("a")}, "Type error: stdev() requires numeric values, got STRING"},
      {"percentileCont",
       {F(0.5)},
       {S("a")},
       "Type error: percentile functions require numeric values, got STRING"},
      {"percentileDisc",
       {F(0.5)},
       {M({})},
       "Type error: percentile functions require numeric values, got MAP"},
      {"percentileCont", {}, {}, "Invalid argument: percentileCont requires a percentile argument"},
      {"percentileDisc",
       {S("a")},
       {},
       "Invalid argument: percentileDisc requires a percentile argument"},
      {"percentileCont",
       {N()},
       {},
       "Invalid argument: percentileCont requires a percentile argument"},
      {"x.count", {}, {}, "Unknown function: x.count"},
      {"Counts", {}, {}, "Unknown function: Counts"},
  };
  for (const ErrorCase& c : cases) {
    for (Feed how : kFeeds) {
      SCOPED_TRACE(::testing::Message() << c.name << ", feed " << static_cast<int>(how));
      // The text is that of the first error met, whether it came from creation, a row or the
      // finish, so a row in the table need not say which step fails.
      EXPECT_EQ(error_text(run_aggregate(c.name, false, c.extra, c.fed, how)), c.text);
    }
  }
}

TEST(Aggregates, CountAcceptsEveryKindAndCollectCanBeMadeDirectly) {
  // count looks at no type, only at null, so a NaN is counted like any other value.
  EXPECT_TRUE(same_value(*run_aggregate("count", false, {}, {S("a"), L({}), M({}), NaN()}), I(4)));
  // The flag turns on DISTINCT, and the accumulator comes back directly, with no error to check.
  // Of the three lists added, the second [1] is dropped and [1.0] is kept, so the difference
  // between 1 and 1.0 also holds inside a nested list.
  AggregateAccumulator collect = create_collect_accumulator(true);
  ASSERT_TRUE(collect.add(L({I(1)})));
  ASSERT_TRUE(collect.add(L({F(1.0)})));
  ASSERT_TRUE(collect.add(L({I(1)})));
  EXPECT_TRUE(same_value(*std::move(collect).finish(), L({L({I(1)}), L({F(1.0)})})));
}

// Records as a store would give them: node 1 has a property the node value fed beside it may
// lack, relationship 1 shares node 1's id.
class TwoRecords final : public RecordValues {
 public:
  Value node(std::uint64_t id) const override {
    NodeValue node{id, {"P"}, empty_value_map()};
    // Only node 1 gets the property, so its value differs from a node 1 built with an empty map,
    // while node 2 has no properties at all.
    if (id == 1) node.properties = std::make_shared<const ValueMap>(*M({{"k", I(1)}}).as_map());
    return Value::node(std::move(node));
  }
  Value relationship(std::uint64_t id) const override {
    // Everything but the id is fixed, so relationships from here differ by id alone.
    return Value::relationship(RelationshipValue{id, "R", 1, 2, empty_value_map()});
  }
};

// One feed of a DISTINCT count: a record by id, or a value.
struct Fed {
  // The kind decides which field counts: id for a node or relationship, value for a plain value.
  // The defaults let each initialiser leave out the rest, so a Fed of kind Value with nothing more
  // feeds a null.
  enum class Kind { Node, Relationship, Value } kind;
  std::uint64_t id = 0;
  Value value = Value::null();
};

TEST(Aggregates, DistinctCountOfRecordsByIdAgreesWithTheirValues) {
  const TwoRecords records;
  const Fed node1{Fed::Kind::Node, 1};
  const Fed node2{Fed::Kind::Node, 2};
  const Fed relationship1{Fed::Kind::Relationship, 1};
  // This gives the value that a feed stands for, so the second accumulator sees the same sequence
  // as the first but never a bare id.
  const auto value_of = [&](const Fed& fed) {
    if (fed.kind == Fed::Kind::Value) return fed.value;
    return fed.kind == Fed::Kind::Node ? records.node(fed.id) : records.relationship(fed.id);
  };
  // This has the id and label of node 1 but not its property k, so it is a different value from
  // the one the records return and must be counted apart from it.
  const Fed stale_node1{Fed::Kind::Value, 0, Value::node(NodeValue{1, {"P"}, empty_value_map()})};
  const Fed same_node1{Fed::Kind::Value, 0, records.node(1)};
  const Fed number{Fed::Kind::Value, 0, I(1)};
  // The first list holds three distinct things, since relationship 1 must not be merged with node
  // 1 although the ids agree. In the fourth, node 1 comes by id, as an older value, by id again
  // and as its current value, and together with node 2 that also makes three. In the last, the
  // null is skipped and the integer 1, node 1 and relationship 1 stay apart, three once more.
  const std::vector<std::vector<Fed>> cases = {
      {node1, node1, node2, relationship1},
      // Values before and after records: the same record once, an older value of it apart.
      {node1, same_node1, node2},
      {same_node1, node1, relationship1},
      {node1, node2, stale_node1, node1, same_node1},
      {number, node1, Fed{Fed::Kind::Value}, relationship1, number},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    // Both accumulators are new for each list, so nothing seen in one case affects the next.
    AggregateAccumulator by_record = *create_accumulator("count", true, {});
    AggregateAccumulator by_value = *create_accumulator("count", true, {});
    for (const Fed& fed : cases[c]) {
      if (fed.kind == Fed::Kind::Value) {
        ASSERT_TRUE(by_record.add(fed.value));
      } else {
        // The first argument tells a relationship from a node, because the id alone is ambiguous.
        // The records go along so that the accumulator has a way to obtain the value behind an id
        // when records and plain values are mixed.
        by_record.add_record(fed.kind == Fed::Kind::Relationship, fed.id, records);
      }
      ASSERT_TRUE(by_value.add(value_of(fed)));
    }
    // The two counts are compared with each other and not with a fixed number, so the test holds
    // the id route to whatever the value route decides.
    EXPECT_TRUE(same_value(*std::move(by_record).finish(), *std::move(by_value).finish()));
  }
}

// The lookup ignores case but takes the whole name, so stdev and STDEVP reach different kinds. A
// name with a namespace in front, such as ns.sum, is no aggregate and gives an empty result, not
// an error.
TEST(Aggregates, KindLookup) {
  EXPECT_EQ(aggregate_kind("PercentileDisc"), AggregateKind::PercentileDisc);
  EXPECT_EQ(aggregate_kind("STDEVP"), AggregateKind::StdDevP);
  EXPECT_EQ(aggregate_kind("stdev"), AggregateKind::StdDev);
  EXPECT_EQ(aggregate_kind("ns.sum"), std::nullopt);
}

}  // namespace
}  // namespace tarn
