// Property blocks kept by slot: each block reads back as it went in whether it sits in its cell
// or in the table, moving between the two as it grows and shrinks; table handles are given back;
// what find() returns points into the stored bytes; the self-check sees a block left in a
// vacant slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/property_cells.h"
#include "result/value_map.h"
#include "value_shape.h"

namespace tarn {
namespace {

using testing::shape;

PropertyBlock block_of(PropertyKeys& keys, const std::vector<std::pair<std::string, Value>>& map) {
  PropertyBlockWriter writer;
  for (const auto& [key, value] : map) writer.add(keys.intern(key), value);
  return writer.finish();
}

std::string shape_at(const PropertyCells& cells, Slot slot, const PropertyKeys& keys) {
  return shape(Value::shared_map(decode_properties(*cells.get(slot), keys)));
}

void put(PropertyCells& cells, Slot slot, PropertyBlock block) {
  cells.reserve(slot, block);
  cells.put(slot, std::move(block));
}

bool live_below_10000(Slot slot) { return slot < 10000; }

TEST(PropertyCells, BlocksMoveBetweenCellAndTableAsTheyChange) {
  PropertyKeys keys;
  using Map = std::vector<std::pair<std::string, Value>>;
  // One slot's successive blocks: inline sizes up to the cell's 7 bytes, then past it.
  const std::vector<Map> steps = {
      {{"a", Value::integer(1)}},                                  // 3 bytes: in the cell
      {{"a", Value::integer(2000)}, {"b", Value::boolean(true)}},  // 4 + 2 = 6 bytes
      {{"t", Value::string("abcd")}},                              // 7 bytes: the most inline
      {{"t", Value::string("abcde")}},                             // 8 bytes: the table
      {{"f", Value::floating(0.5)}, {"g", Value::string(std::string(40, 'x'))}},  // heap block
      {{"l", Value::list({Value::integer(1)})}},  // boxed: the table
      {{"a", Value::integer(-5)}},                // back in the cell
      {},                                         // cleared
      {{"w", Value::integer(1LL << 40)}},         // 10 bytes: the table
  };
  for (Slot slot : {Slot{0}, Slot{4095}, Slot{4096}, Slot{70000}}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    PropertyCells cells;
    put(cells, slot + 1, block_of(keys, {{"n", Value::integer(7)}}));  // a neighbour kept apart
    for (const Map& map : steps) {
      const std::string expected =
          shape(Value::shared_map(decode_properties(block_of(keys, map), keys)));
      put(cells, slot, block_of(keys, map));
      EXPECT_EQ(shape_at(cells, slot, keys), expected);
      EXPECT_EQ(cells.get(slot).empty(), map.empty());
      EXPECT_EQ(shape_at(cells, slot + 1, keys), "{n: 7}");
      const std::string fault = cells.fault(
          slot + 2, [](Slot) { return true; }, keys.size());
      EXPECT_EQ(fault, "");
    }
    EXPECT_TRUE(cells.get(slot + 2).empty());
    // Only the last block went to the table; every earlier handle was given back and reused.
    EXPECT_EQ(cells.table().size() - 1 - cells.table().free_handles().size(), 1u);
  }
}

TEST(PropertyCells, FindReadsTheStoredBytesInPlace) {
  PropertyKeys keys;
  PropertyCells cells;
  put(cells, 3, block_of(keys, {{"a", Value::integer(1)}, {"b", Value::integer(300)}}));
  put(cells, 4, block_of(keys, {{"b", Value::floating(2.5)}}));
  const std::optional<StoredProperty> inline_b = cells.get(3).find(*keys.find("b"));
  const std::optional<StoredProperty> table_b = cells.get(4).find(*keys.find("b"));
  ASSERT_TRUE(inline_b && table_b);
  // The refs are gone; the views still read the stored entries.
  EXPECT_EQ(shape(inline_b->value()), "300");
  EXPECT_EQ(shape(table_b->value()), "2.5f");
  EXPECT_FALSE(cells.get(3).find(keys.intern("c")));
  EXPECT_FALSE(cells.get(5).find(*keys.find("a")));
  // The views of the entries read the same bytes.
  EXPECT_EQ(cells.entries(3).find(*keys.find("b"))->payload(), inline_b->payload());
  EXPECT_EQ(cells.entries(4).find_or_null(*keys.find("b")).payload(), table_b->payload());
  EXPECT_EQ(cells.entries(3).find_or_null(*keys.find("c")).tag(), PropertyTag::Null);
  EXPECT_TRUE(cells.entries(6000).empty());
}

TEST(PropertyCells, OverwriteInPlaceKeepsTheOtherEntries) {
  PropertyKeys keys;
  PropertyCells cells;
  put(cells, 0, block_of(keys, {{"a", Value::integer(1)}, {"b", Value::integer(2)}}));
  put(cells, 1, block_of(keys, {{"a", Value::floating(1.0)}, {"b", Value::integer(2)}}));
  const PropertyKey a = *keys.find("a");
  EXPECT_TRUE(cells.overwrite_in_place(0, a, Value::integer(-3)));
  EXPECT_FALSE(cells.overwrite_in_place(0, a, Value::integer(1000)));  // a wider integer
  EXPECT_TRUE(cells.overwrite_in_place(1, a, Value::floating(4.5)));
  EXPECT_FALSE(cells.overwrite_in_place(2, a, Value::integer(1)));  // no block
  EXPECT_EQ(shape_at(cells, 0, keys), "{a: -3, b: 2}");
  EXPECT_EQ(shape_at(cells, 1, keys), "{a: 4.5f, b: 2}");
}

TEST(PropertyCells, SelfCheckSeesBrokenCells) {
  PropertyKeys keys;
  PropertyCells cells;
  put(cells, 2, block_of(keys, {{"a", Value::integer(1)}}));
  put(cells, 9000, block_of(keys, {{"a", Value::floating(1.0)}}));
  EXPECT_EQ(cells.fault(10000, live_below_10000, keys.size()), "");
  EXPECT_EQ(cells.fault(
                10000, [](Slot slot) { return slot != 2; }, keys.size()),
            "property cell of slot 2 is vacant but not empty");
  EXPECT_EQ(cells.fault(
                10000, [](Slot slot) { return slot != 9000; }, keys.size()),
            "property cell of slot 9000 is vacant but not empty");
  EXPECT_EQ(cells.fault(10000, live_below_10000, 0),
            "property cell of slot 2 holds a block with an unknown key");
  // A table block that no cell names.
  cells.table().reserve();
  (void)cells.table().store(block_of(keys, {{"b", Value::floating(2.0)}}));
  EXPECT_EQ(cells.fault(10000, live_below_10000, keys.size()),
            "a property table block belongs to no cell");
}

}  // namespace
}  // namespace tarn
