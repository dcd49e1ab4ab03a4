// Property, index and slice access on values, at the bounds queries reach only awkwardly: the
// integer extremes as indexes and slice bounds, text that is not valid UTF-8, entity copies.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "executor/predicates/access.h"
#include "result/value_map.h"
#include "value_test_prelude.h"

namespace tarn {
namespace {

// The tests call the property, index and slice functions directly and compare the outcome with an
// expected value or the exact error text. What runs through them is the split between something
// absent, which yields null, and an operand of the wrong type, which yields an error. This node,
// with a single property, serves both the property and the index tests.
Value node_with_name() {
  NodeValue node;
  node.id = 3;
  ValueMap properties;
  properties.insert_or_assign("name", S("Ann"));
  node.properties = std::make_shared<const ValueMap>(std::move(properties));
  return Value::node(std::move(node));
}

// A missing key gives null on maps and nodes alike, and so does a null object. Other kinds give an
// error that names both the property and the type.
TEST(Access, PropertiesOfMapsAndEntities) {
  EXPECT_TRUE(same_value(*property_value(M({{"a", I(1)}}), "a"), I(1)));
  EXPECT_TRUE(same_value(*property_value(M({{"a", I(1)}}), "b"), N()));
  EXPECT_TRUE(same_value(*property_value(node_with_name(), "name"), S("Ann")));
  EXPECT_TRUE(same_value(*property_value(node_with_name(), "age"), N()));
  EXPECT_TRUE(same_value(*property_value(N(), "a"), N()));
  EXPECT_EQ(error_text(property_value(I(1), "y")),
            "Type error: Cannot access property 'y' on type INTEGER");
  EXPECT_EQ(error_text(property_value(L({}), "y")),
            "Type error: Cannot access property 'y' on type LIST");
  EXPECT_EQ(error_text(property_value(Value::extended_date({}), "year")),
            "Type error: Cannot access property 'year' on type DATE");
}

TEST(Access, IndexTable) {
  const Value list = L({I(1), I(2), I(3)});
  struct Case {
    Value object;
    Value index;
    Value expected;
  };
  // A negative index counts from the end: in a list of three, -1 reaches position 2 and -3
  // position 0, while -4 and 3 fall outside and give null. kMin has no positive counterpart in 64
  // bits, so it checks that the arithmetic does not depend on negating the index. A null index
  // gives null even on a string, although indexing the same string with 0 is an error below.
  const Case cases[] = {
      {list, I(0), I(1)},
      {list, I(-1), I(3)},
      {list, I(-3), I(1)},
      {list, I(3), N()},
      {list, I(-4), N()},
      {list, I(kMin), N()},
      {list, I(kMax), N()},
      {list, N(), N()},
      {N(), I(0), N()},
      {N(), S("x"), N()},
      {M({{"a", I(1)}}), S("a"), I(1)},
      {M({{"a", I(1)}}), S("b"), N()},
      {M({}), N(), N()},
      {node_with_name(), S("name"), S("Ann")},
      {S("abc"), N(), N()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_value_debug(c.object) + "[" + format_value_debug(c.index) + "]");
    Result<Value> result = index_value(c.object, c.index);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_TRUE(same_value(*result, c.expected));
  }
  EXPECT_EQ(error_text(index_value(S("abc"), I(0))),
            "Type error: Cannot index STRING with INTEGER");
  EXPECT_EQ(error_text(index_value(list, S("a"))), "Type error: Cannot index LIST with STRING");
  EXPECT_EQ(error_text(index_value(list, F(1.0))), "Type error: Cannot index LIST with FLOAT");
  EXPECT_EQ(error_text(index_value(M({}), I(1))), "Type error: Cannot index MAP with INTEGER");
  EXPECT_EQ(error_text(index_value(B(true), S("a"))),
            "Type error: Cannot index BOOLEAN with STRING");
}

TEST(Access, SliceBoundsClampAtEveryExtreme) {
  struct Case {
    std::int64_t bound;
    std::size_t length;
    std::size_t position;
  };
  // Out-of-range slice bounds clamp where an index would give null. For length 3, -1 becomes 2, -4
  // would be -1 and becomes 0, and 5 becomes 3. With length 0 every bound here lands on 0.
  const Case cases[] = {
      {0, 3, 0},  {2, 3, 2},    {3, 3, 3},    {5, 3, 3},    {-1, 3, 2},   {-3, 3, 0},
      {-4, 3, 0}, {kMin, 3, 0}, {kMax, 3, 3}, {kMin, 0, 0}, {kMax, 0, 0}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bound) + " of " + std::to_string(c.length));
    auto position = slice_position(SliceBound::Start, I(c.bound), c.length);
    // The result has two layers: the outer one carries a type error, the inner one is empty when
    // the bound is null.
    ASSERT_TRUE(position) << error_text(position);
    ASSERT_TRUE(position->has_value());
    EXPECT_EQ(**position, c.position);
  }
  auto null_bound = slice_position(SliceBound::End, N(), 3);
  ASSERT_TRUE(null_bound);
  EXPECT_FALSE(null_bound->has_value());
  EXPECT_EQ(error_text(slice_position(SliceBound::Start, F(1.0), 3)),
            "Type error: Slice start must be integer, got FLOAT");
  EXPECT_EQ(error_text(slice_position(SliceBound::End, S("1"), 3)),
            "Type error: Slice end must be integer, got STRING");
  EXPECT_EQ(error_text(slice_length(I(5))),
            "Type error: Cannot slice INTEGER, expected list or string");
}

TEST(Access, StringSlicesCutAtCharacters) {
  const Value one = I(1);
  const Value three = I(3);
  const Value minus_one = I(-1);
  // "aéb€c": two- and three-byte characters.
  const Value text =
      S("a\xC3\xA9"
        "b\xE2\x82\xAC"
        "c");
  // Bounds count characters, not bytes: 1 to 3 covers the two-byte character and the b, which are
  // bytes 1 to 3. The literals are split because b and c are hex digits and would otherwise be
  // read as part of the escape before them.
  EXPECT_TRUE(same_value(*slice_value(text, &one, &three), S("\xC3\xA9"
                                                             "b")));
  // A null pointer stands for a bound left out, so this slice runs from the last character to the
  // end.
  EXPECT_TRUE(same_value(*slice_value(text, &minus_one, nullptr), S("c")));
  // A start past the end gives an empty string, not an error.
  EXPECT_TRUE(same_value(*slice_value(text, &three, &one), S("")));
  // An invalid byte counts as one character, the same way the length counted it.
  const Value broken =
      S("a\xFF"
        "bc");
  EXPECT_EQ(**slice_length(broken), 4U);
  EXPECT_TRUE(same_value(*slice_value(broken, &one, &three), S("\xFF"
                                                               "b")));
  // A truncated sequence at the end.
  const Value cut = S("ab\xE2\x82");
  const Value ten = I(10);
  Result<Value> tail = slice_value(cut, &one, &ten);
  // The end of 10 is clamped, and the two bytes of the unfinished character must come back
  // unchanged, neither dropped nor read past.
  ASSERT_TRUE(tail) << error_text(tail);
  EXPECT_TRUE(same_value(*tail, S("b\xE2\x82")));
}

}  // namespace
}  // namespace tarn
