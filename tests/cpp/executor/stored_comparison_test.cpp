// Comparing a stored property with a constant on its bytes gives what evaluate_comparison gives
// for the value the property reads back as: every stored kind against every kind of constant,
// each operator, the constant on either side, the absent key; boxed values are left to the
// general path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "executor/compiled/stored_comparison.h"
#include "graph/property_block.h"
#include "result/value_map.h"
#include "truth_text.h"

namespace tarn {
namespace {

constexpr ComparisonOperator kOperators[] = {
    ComparisonOperator::Equal,       ComparisonOperator::NotEqual,
    ComparisonOperator::LessThan,    ComparisonOperator::LessThanOrEqual,
    ComparisonOperator::GreaterThan, ComparisonOperator::GreaterThanOrEqual,
};

// Values at the edges of each stored width, beside values that differ from them by kind only,
// integers past 2^53 beside the floats they round to, and texts that order by unsigned bytes.
std::vector<Value> values() {
  const std::int64_t big = (std::int64_t{1} << 53) + 1;
  return {
      Value::null(),
      Value::boolean(false),
      Value::boolean(true),
      Value::integer(0),
      Value::integer(-1),
      Value::integer(127),
      Value::integer(-129),
      Value::integer(40000),
      Value::integer(std::numeric_limits<std::int32_t>::min()),
      Value::integer(big),
      Value::integer(std::numeric_limits<std::int64_t>::max()),
      Value::floating(0.0),
      Value::floating(-0.0),
      Value::floating(127.0),
      Value::floating(126.5),
      Value::floating(static_cast<double>(big)),
      Value::floating(std::numeric_limits<double>::infinity()),
      Value::floating(std::nan("")),
      Value::string(""),
      Value::string("a"),
      Value::string("ab"),
      Value::string("\xc3\xa9"),
      Value::string(std::string("a\0b", 3)),
      Value::string(std::string(60, 'a')),  // boxed
      Value::list({Value::integer(1), Value::null()}),
      Value::list({}),
      Value::date(DateValue{}),
  };
}

std::string truth_text(const Result<Value>& result) {
  return result ? tarn::truth_text(*result) : "error";
}

TEST(StoredComparison, AgreesWithTheGeneralComparison) {
  const std::vector<Value> all = values();
  std::vector<Value> constants = all;
  ValueMap map;
  map.insert_or_assign("k", Value::integer(1));
  constants.push_back(Value::map(map));
  for (const Value& stored_value : all) {
    PropertyKeys keys;
    ValueMap properties;
    properties.insert_or_assign("k", stored_value);
    const PropertyBlock block = encode_properties(properties, keys);
    const StoredProperty stored = *block.find(0);
    const bool boxed = stored.tag() == PropertyTag::Boxed;
    for (const Value& constant : constants) {
      for (const ComparisonOperator op : kOperators) {
        for (const bool constant_first : {false, true}) {
          SCOPED_TRACE(format_value_debug(stored_value) + " against " +
                       format_value_debug(constant) + ", operator " +
                       std::to_string(static_cast<int>(op)) +
                       (constant_first ? ", constant first" : ""));
          const StoredComparison comparison(op, constant, constant_first);
          const Result<Value> expected = constant_first
                                             ? evaluate_comparison(op, constant, stored_value)
                                             : evaluate_comparison(op, stored_value, constant);
          ASSERT_TRUE(expected.has_value());
          const StoredTruth got = comparison.compare(&stored);
          if (boxed) {
            EXPECT_EQ(truth_text(got), "undecided");
          } else {
            EXPECT_EQ(truth_text(got), truth_text(expected));
          }
          EXPECT_EQ(truth_text(comparison.evaluate(stored_value)), truth_text(expected));
          const Result<bool> holds = comparison.holds(&stored);
          ASSERT_TRUE(holds.has_value());
          EXPECT_EQ(*holds, truth_text(expected) == "true");
        }
      }
    }
  }
}

TEST(StoredComparison, AnAbsentKeyComparesAsNull) {
  for (const Value& constant : values()) {
    for (const ComparisonOperator op : kOperators) {
      const StoredComparison comparison(op, constant, false);
      EXPECT_EQ(comparison.compare(nullptr), StoredTruth::Null) << format_value_debug(constant);
      const Result<bool> holds = comparison.holds(nullptr);
      EXPECT_TRUE(holds.has_value() && !*holds);
    }
  }
}

}  // namespace
}  // namespace tarn
