// A sort key read on its stored entry orders and is checked as the value it reads back as:
// every stored kind against every kind of key it meets, texts by unsigned bytes, integers past
// 2^53 beside floats, NaN, boxed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "executor/project/sort_selection.h"
#include "executor/runtime/row.h"
#include "graph/property_block.h"
#include "result/value_map.h"

namespace tarn {
namespace {

std::vector<Value> values() {
  const std::int64_t big = (std::int64_t{1} << 53) + 1;
  return {
      Value::null(),
      Value::boolean(false),
      Value::boolean(true),
      Value::integer(0),
      Value::integer(-129),
      Value::integer(40000),
      Value::integer(big),
      Value::integer(std::numeric_limits<std::int64_t>::min()),
      Value::floating(-0.0),
      Value::floating(126.5),
      Value::floating(static_cast<double>(big)),
      Value::floating(std::nan("")),
      Value::string(""),
      Value::string("a"),
      Value::string("ab"),
      Value::string("\xc3\xa9"),
      Value::string(std::string("a\0b", 3)),
      Value::string(std::string(300, 'a')),  // boxed
      Value::list({Value::integer(1), Value::null()}),
      Value::date(DateValue{}),
  };
}

TEST(StoredSortKey, OrdersAndChecksAsTheValueItReadsBackAs) {
  const std::vector<Value> all = values();
  for (const Value& stored_value : all) {
    PropertyKeys keys;
    ValueMap properties;
    properties.insert_or_assign("k", stored_value);
    const PropertyBlock block = encode_properties(properties, keys);
    const StoredProperty stored = *block.find(0);
    for (const Value& key : all) {
      SCOPED_TRACE(format_value_debug(stored_value) + " against " + format_value_debug(key));
      EXPECT_EQ(sort_compare_stored(stored, key), sort_compare(stored_value, key));
      // The check after both keys: from the entry as from the value.
      SortKeyCheck from_entry(1);
      SortKeyCheck from_value(1);
      from_entry.observe(0, key);
      from_value.observe(0, key);
      from_entry.observe(0, stored);
      from_value.observe(0, stored_value);
      EXPECT_EQ(from_entry.total(), from_value.total());
    }
  }
}

}  // namespace
}  // namespace tarn
