// The join of pattern parts: agreement on shared visible columns by value equality, found by
// hashing, with left-major order kept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

#include "executor/match/pattern_matcher.h"

namespace tarn::testing {
namespace {

Row row_of(std::vector<std::string> names, std::vector<Value> values) {
  return Row{std::make_shared<const ColumnSchema>(std::move(names)), std::move(values)};
}

std::vector<Row> column(std::string name, std::vector<Value> values, std::string tag_name,
                        int first_tag) {
  std::vector<Row> rows;
  for (Value& value : values) {
    rows.push_back(row_of({name, tag_name}, {std::move(value), Value::integer(first_tag++)}));
  }
  return rows;
}

// The join with a poll that never stops it.
std::vector<Row> join(std::vector<Row> left, std::vector<Row> right) {
  InterruptPoll never(nullptr);
  auto joined = join_rows(std::move(left), std::move(right), never);
  EXPECT_TRUE(joined.has_value());
  return joined ? std::move(*joined) : std::vector<Row>();
}

// The (left tag, right tag) pairs a join gives, in output order.
std::vector<std::pair<std::int64_t, std::int64_t>> tags(const std::vector<Row>& rows) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const Row& row : rows) {
    out.emplace_back(*row.find("l")->as_integer(), *row.find("r")->as_integer());
  }
  return out;
}

TEST(PatternJoin, SharedColumnsAgreeByValueEquality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto left = column(
      "k",
      {Value::integer(1), Value(), Value::floating(nan), Value::string("a"), Value::floating(-0.0)},
      "l", 0);
  auto right = column("k",
                      {Value::floating(1.0), Value::string("a"), Value(), Value::floating(nan),
                       Value::integer(1), Value::integer(0)},
                      "r", 10);
  // 1 = 1.0, null = null, NaN matches nothing, -0.0 = 0; each left row's partners in right
  // order, the left rows in their order.
  EXPECT_EQ(tags(join(left, right)), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                         {0, 10}, {0, 14}, {1, 12}, {3, 11}, {4, 15}}));
}

TEST(PatternJoin, HiddenColumnsAreNotComparedAndTheRightSideWins) {
  std::vector<Row> left{row_of({"__last_node__", "l"}, {Value::integer(1), Value::integer(0)})};
  std::vector<Row> right{row_of({"__last_node__", "r"}, {Value::integer(2), Value::integer(9)})};
  auto joined = join(left, right);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].schema->names(), (std::vector<std::string>{"__last_node__", "l", "r"}));
  EXPECT_EQ(*joined[0].find("__last_node__")->as_integer(), 2);
}

bool stop_now() { return true; }

TEST(PatternJoin, AStopEndsTheJoinWithTheInterruptedError) {
  auto left = column("a", {Value::integer(1), Value::integer(2)}, "l", 0);
  std::vector<Value> many(InterruptPoll::kStepsPerCheck, Value::integer(3));
  auto right = column("b", std::move(many), "r", 0);
  InterruptPoll poll(&stop_now);
  auto joined = join_rows(left, right, poll);
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error().kind(), QueryErrorKind::Interrupted);
  // Every later step fails too.
  EXPECT_FALSE(poll.step().has_value());
}

TEST(PatternJoin, WithoutSharedColumnsEveryPairInLeftMajorOrder) {
  auto left = column("a", {Value::integer(1), Value::integer(2)}, "l", 0);
  auto right = column("b", {Value::integer(1), Value::integer(2)}, "r", 5);
  EXPECT_EQ(tags(join(left, right)),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 5}, {0, 6}, {1, 5}, {1, 6}}));
  EXPECT_TRUE(join(left, {}).empty());
}

// A product of parts whose rows would outgrow the cells one clause may hold ends as out of
// memory before any row of it is built (the process is not left to be killed on the way).
TEST(PatternJoin, AProductPastTheRowBoundEndsAsOutOfMemory) {
  // The rows of one part share one schema.
  const auto rows = [](std::string name, std::int64_t count) {
    const auto schema = std::make_shared<const ColumnSchema>(std::vector<std::string>{name});
    std::vector<Row> made;
    for (std::int64_t i = 0; i < count; ++i) made.push_back(Row{schema, {Value::integer(i)}});
    return made;
  };
  InterruptPoll never(nullptr);
  // 20,000 by 20,000 rows: 8e8 cells.
  EXPECT_THROW((void)join_rows(rows("a", 20000), rows("b", 20000), never), std::bad_alloc);
  // Below the bound the product is built, left-major.
  const std::vector<Row> joined = join(rows("a", 300), rows("b", 300));
  ASSERT_EQ(joined.size(), 300u * 300u);
  EXPECT_EQ(*joined[301].find("a")->as_integer(), 1);
  EXPECT_EQ(*joined[301].find("b")->as_integer(), 1);
}

}  // namespace
}  // namespace tarn::testing
