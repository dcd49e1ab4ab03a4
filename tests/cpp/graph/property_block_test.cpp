// The compact property blocks: every kind of value reads back as it went in, in order, whatever
// width or home it was given; in-place reads (equality, index hashes) agree with the values;
// changes keep the order and the other entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graph/property_block.h"
#include "graph/property_index.h"
#include "result/value_map.h"
#include "value_shape.h"

namespace tarn {
namespace {

using testing::shape;

std::string shape_of(const PropertyBlock& block, const PropertyKeys& keys) {
  return shape(Value::shared_map(decode_properties(block, keys)));
}

// Values at the edges of each stored width and home.
std::vector<Value> edge_values() {
  return {
      Value::null(),
      Value::boolean(false),
      Value::boolean(true),
      Value::integer(0),
      Value::integer(-128),
      Value::integer(127),
      Value::integer(128),
      Value::integer(-32769),
      Value::integer(std::numeric_limits<std::int32_t>::max()),
      Value::integer(std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1),
      Value::integer(std::numeric_limits<std::int64_t>::min()),
      Value::integer(std::numeric_limits<std::int64_t>::max()),
      Value::floating(-0.0),
      Value::floating(1.5),
      Value::floating(std::nan("")),
      Value::string(""),
      Value::string(std::string(48, 'a')),  // the longest inline text
      Value::string(std::string(49, 'b')),  // the shortest boxed one
      Value::string(std::string("nul\0inside", 10)),
      Value::list({Value::integer(1), Value::string("x")}),
      Value::date(DateValue{}),
  };
}

TEST(PropertyBlock, EveryValueReadsBackInOrder) {
  const std::vector<Value> values = edge_values();
  // Alone (small blocks stay inline), and all together with keys past the one-byte codes.
  for (const Value& value : values) {
    SCOPED_TRACE(shape(value));
    PropertyKeys keys;
    ValueMap map;
    map.insert_or_assign("k", value);
    const PropertyBlock block = encode_properties(map, keys);
    EXPECT_EQ(block.size(), 1u);
    EXPECT_EQ(shape_of(block, keys), shape(Value::map(map)));
    const std::optional<StoredProperty> stored = block.find(*keys.find("k"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(shape(stored->value()), shape(value));
    EXPECT_TRUE(block.fault(keys.size()).empty());
  }
  PropertyKeys keys;
  for (int i = 0; i < 300; ++i) keys.intern("filler" + std::to_string(i));
  ValueMap map;
  for (std::size_t i = 0; i < values.size(); ++i) {
    map.insert_or_assign((i % 2 ? "z" : "a") + std::to_string(i), values[i]);
  }
  const PropertyBlock block = encode_properties(map, keys);
  EXPECT_TRUE(block.on_heap());
  EXPECT_EQ(block.size(), values.size());
  EXPECT_EQ(shape_of(block, keys), shape(Value::map(map)));
  EXPECT_TRUE(block.fault(keys.size()).empty()) << block.fault(keys.size());
  EXPECT_FALSE(block.fault(300).empty());  // keys past 255 are known to the table only
}

// A text added by its bytes is the entry its value makes: in place up to the longest inline
// text, boxed past it, under one-byte and wide keys alike.
TEST(PropertyBlock, TextsAddedByTheirBytesAreTheEntriesOfTheirValues) {
  const std::string texts[] = {"",
                               "a",
                               std::string(48, 'a'),
                               std::string(49, 'b'),
                               std::string(300, 'c'),
                               std::string("nul\0inside", 10)};
  PropertyKeys keys;
  for (int i = 0; i < 300; ++i) keys.intern("k" + std::to_string(i));
  for (const std::string& text : texts) {
    for (const PropertyKey key : {PropertyKey{3}, PropertyKey{299}}) {
      SCOPED_TRACE(std::to_string(text.size()) + " bytes, key " + std::to_string(key));
      PropertyBlockWriter by_bytes;
      by_bytes.add(7, Value::integer(1));
      by_bytes.add_text(key, text);
      PropertyBlockWriter by_value;
      by_value.add(7, Value::integer(1));
      by_value.add(key, Value::string(text));
      const PropertyBlock got = by_bytes.finish();
      const PropertyBlock expected = by_value.finish();
      EXPECT_EQ(shape_of(got, keys), shape_of(expected, keys));
      EXPECT_EQ(got.find(key)->tag(), expected.find(key)->tag());
      EXPECT_EQ(got.on_heap(), expected.on_heap());
      EXPECT_EQ(got.bytes().size(), expected.bytes().size());
      EXPECT_TRUE(got.fault(keys.size()).empty()) << got.fault(keys.size());
    }
  }
}

TEST(PropertyBlock, InPlaceReadsAgreeWithTheValues) {
  const std::vector<Value> stored_values = edge_values();
  std::vector<Value> wanted_values = edge_values();
  wanted_values.push_back(Value::floating(127.0));
  wanted_values.push_back(Value::string("a"));
  for (const Value& stored_value : stored_values) {
    PropertyKeys keys;
    ValueMap map;
    map.insert_or_assign("k", stored_value);
    const PropertyBlock block = encode_properties(map, keys);
    const StoredProperty stored = *block.find(0);
    EXPECT_EQ(stored.index_hash(), property_index_hash(stored_value)) << shape(stored_value);
    for (const Value& wanted : wanted_values) {
      EXPECT_EQ(stored.equals(wanted), value_equals(wanted, stored_value))
          << shape(stored_value) << " against " << shape(wanted);
    }
  }
}

TEST(PropertyBlock, ChangesKeepOrderAndTheOtherEntries) {
  PropertyKeys keys;
  ValueMap map;
  map.insert_or_assign("a", Value::integer(1));
  map.insert_or_assign("b", Value::string("two"));
  map.insert_or_assign("c", Value::list({Value::integer(3)}));
  const PropertyBlock block = encode_properties(map, keys);
  const PropertyKey a = *keys.find("a");
  const PropertyKey b = *keys.find("b");
  const PropertyKey c = *keys.find("c");
  const PropertyKey d = keys.intern("d");

  EXPECT_EQ(shape_of(block_with(block, b, Value::integer(300000)), keys),
            "{a: 1, b: 300000, c: [3]}");
  EXPECT_EQ(shape_of(block_with(block, d, Value::null()), keys),
            "{a: 1, b: \"two\", c: [3], d: null}");
  EXPECT_EQ(shape_of(block_without(block, a), keys), "{b: \"two\", c: [3]}");
  EXPECT_EQ(shape_of(block_without(block, c), keys), "{a: 1, b: \"two\"}");
  EXPECT_EQ(shape_of(block_without(block, d), keys), shape_of(block, keys));
  EXPECT_TRUE(block_without(block_without(block_without(block, a), b), c).empty());

  // Same width in place; another width, a boxed value or an absent key refuse.
  struct Case {
    PropertyKey key;
    Value value;
    bool in_place;
    const char* after;
  };
  const Case cases[] = {
      {a, Value::integer(-5), true, "{a: -5, b: \"two\", c: [3]}"},
      {a, Value::boolean(true), false, "{a: 1, b: \"two\", c: [3]}"},
      {a, Value::integer(1000), false, "{a: 1, b: \"two\", c: [3]}"},
      {b, Value::string("six"), true, "{a: 1, b: \"six\", c: [3]}"},
      {b, Value::string("seven"), false, "{a: 1, b: \"two\", c: [3]}"},
      // A payload of the same size but another kind: the text's length byte is written too.
      {a, Value::string(""), true, "{a: \"\", b: \"two\", c: [3]}"},
      {b, Value::integer(300000), true, "{a: 1, b: 300000, c: [3]}"},
      {c, Value::integer(1), false, "{a: 1, b: \"two\", c: [3]}"},
      {d, Value::integer(1), false, "{a: 1, b: \"two\", c: [3]}"},
  };
  for (const Case& change : cases) {
    SCOPED_TRACE(shape(change.value));
    PropertyBlock copy = encode_properties(map, keys);
    EXPECT_EQ(copy.overwrite_in_place(change.key, change.value), change.in_place);
    EXPECT_EQ(shape_of(copy, keys), change.after);
  }
}

}  // namespace
}  // namespace tarn
