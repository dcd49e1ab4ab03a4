// Values nested far deeper than any stack could recurse: every operation of the result
// library must finish without recursing.
#include <gtest/gtest.h>

#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// The node test below runs a quarter of this many rounds and expects half of it as the depth, so
// keep it a multiple of four.
constexpr std::size_t kDepth = 1'000'000;

// Wraps from the inside outwards in a loop, so building needs no recursion either. Depth 2 around
// I(1) gives List([List([Integer(1)])]), and depth 0 returns the innermost value itself.
Value nested_lists(std::size_t depth, Value innermost) {
  Value value = std::move(innermost);
  for (std::size_t i = 0; i < depth; ++i) value = Value::list({std::move(value)});
  return value;
}

Value nested_maps(std::size_t depth) {
  Value value = I(0);
  for (std::size_t i = 0; i < depth; ++i) {
    ValueMap map;
    map.insert_or_assign("k", std::move(value));
    value = Value::map(std::move(map));
  }
  return value;
}

TEST(DeepValues, ListsNestedAMillionLevels) {
  Value a = nested_lists(kDepth, I(1));
  Value b = nested_lists(kDepth, I(1));
  Value c = nested_lists(kDepth, I(2));
  Value copy = a;
  // A scalar counts as depth 0, so the lists alone make up the total.
  EXPECT_EQ(value_depth(a), kDepth);
  EXPECT_TRUE(value_equals(a, b));
  // The two differ in the innermost integer only, so the comparison has to reach the bottom before
  // it can answer.
  EXPECT_FALSE(value_equals(a, c));
  EXPECT_EQ(partial_compare_values(a, c), Ordering::Less);
  EXPECT_EQ(sort_compare_values(c, a), Ordering::Greater);
  EXPECT_TRUE(value_identity_equal(a, copy));
  // `b` was built separately from `a`, so equal hashes must come from the contents.
  EXPECT_EQ(value_identity_hash(a), value_identity_hash(b));
  const std::string text = format_value_debug(a);
  // Eight characters per level around the ten of "Integer(1)" make 8,000,010.
  EXPECT_EQ(text.size(),
            kDepth * std::string("List([])").size() + std::string("Integer(1)").size());
  // All the openings come first, six characters each, which puts the integer at offset 6,000,000.
  EXPECT_EQ(text.find("Integer(1)"), kDepth * std::string("List([").size());
  const std::string user = format_value(a);
  // The user's form has one bracket on each side per level and the digit 1, so 2,000,001
  // characters.
  EXPECT_EQ(user.size(), 2 * kDepth + 1);
  EXPECT_TRUE(is_truthy(a));
}

TEST(DeepValues, MapsNestedAMillionLevels) {
  Value a = nested_maps(kDepth);
  Value b = nested_maps(kDepth);
  EXPECT_EQ(value_depth(a), kDepth);
  EXPECT_TRUE(value_equals(a, b));
  EXPECT_EQ(sort_compare_values(a, b), Ordering::Equal);
  // Maps have a place in the sort order but no partial order, so even equal ones give no answer
  // here.
  EXPECT_FALSE(partial_compare_values(a, b).has_value());
  EXPECT_TRUE(value_identity_equal(a, b));
  EXPECT_EQ(format_value(a).size(), kDepth * std::string("{k: }").size() + 1);
}

TEST(DeepValues, NestingThroughNodePropertiesIsFreedToo) {
  Value value = I(0);
  // Each round adds two levels, a node and the list around it: 250,000 rounds give a depth of
  // 500,000.
  for (std::size_t i = 0; i < kDepth / 4; ++i) {
    ValueMap properties;
    properties.insert_or_assign("inner", std::move(value));
    value = Value::list({node(i, {}, std::move(properties))});
  }
  EXPECT_EQ(value_depth(value), kDepth / 2);
  EXPECT_FALSE(format_value_debug(value).empty());
}  // destruction of `value` at scope end must not overflow the stack

}  // namespace
}  // namespace tarn
