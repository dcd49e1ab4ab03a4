// The in-place leaves of a compiled predicate give what the general evaluation gives for the
// value a stored property reads back as: every stored kind against string predicates with every
// kind of constant on either side, null tests, and IN over lists that mix kinds (Integers
// beside the Floats they equal or round to, NaN, nulls, nested lists, the empty list), for the
// stored entry and for a value alike; regular expressions against every stored kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "executor/compiled/membership_set.h"
#include "executor/compiled/stored_test.h"
#include "executor/predicates/membership.h"
#include "executor/predicates/regex_match.h"
#include "executor/predicates/string_predicates.h"
#include "graph/property_block.h"
#include "result/value_map.h"
#include "truth_text.h"

namespace tarn {
namespace {

const std::int64_t kBig = (std::int64_t{1} << 53) + 1;  // rounds to 2^53 as a Float

// Stored values of every kind, texts that are prefixes and suffixes of each other, a text
// too long to sit inline, and numbers on both sides of the Integer-Float line.
std::vector<Value> stored_values() {
  return {
      Value::null(),
      Value::boolean(false),
      Value::boolean(true),
      Value::integer(0),
      Value::integer(2),
      Value::integer(-129),
      Value::integer(kBig),
      Value::integer(std::numeric_limits<std::int64_t>::min()),
      Value::floating(0.0),
      Value::floating(-0.0),
      Value::floating(2.0),
      Value::floating(2.5),
      Value::floating(static_cast<double>(kBig)),
      Value::floating(std::nan("")),
      Value::floating(std::numeric_limits<double>::infinity()),
      Value::string(""),
      Value::string("Ada"),
      Value::string("Ada Berg"),
      Value::string("da"),
      Value::string(std::string("a\0b", 3)),
      Value::string(std::string(60, 'A')),  // boxed
      Value::list({Value::integer(2), Value::null()}),
      Value::list({}),
      Value::date(DateValue{}),
  };
}

// The block holding `value` under one key, and its entry.
struct Stored {
  explicit Stored(const Value& value) {
    ValueMap properties;
    properties.insert_or_assign("k", value);
    block = encode_properties(properties, keys);
  }
  StoredProperty entry() const { return *block.find(0); }
  PropertyKeys keys;
  PropertyBlock block;
};

TEST(StoredTest, StringPredicatesAgreeWithTheGeneralPredicate) {
  const std::vector<Value> all = stored_values();
  for (const Value& stored_value : all) {
    const Stored stored(stored_value);
    const StoredProperty entry = stored.entry();
    for (const Value& constant : all) {
      for (const StringPredicate predicate :
           {StringPredicate::StartsWith, StringPredicate::EndsWith, StringPredicate::Contains}) {
        for (const bool constant_first : {false, true}) {
          SCOPED_TRACE(format_value_debug(stored_value) + " against " +
                       format_value_debug(constant) + ", predicate " +
                       std::to_string(static_cast<int>(predicate)) +
                       (constant_first ? ", constant first" : ""));
          const StoredTest test = StoredTest::string_test(predicate, constant, constant_first);
          const Value expected = constant_first
                                     ? evaluate_string_predicate(predicate, constant, stored_value)
                                     : evaluate_string_predicate(predicate, stored_value, constant);
          EXPECT_EQ(truth_text(test.decide(&entry)), truth_text(expected));
          if (!constant_first) {
            EXPECT_EQ(truth_text(test.decide(nullptr)),
                      truth_text(evaluate_string_predicate(predicate, Value::null(), constant)));
          }
        }
      }
    }
  }
}

// A pattern against every stored kind: a text's truth as `=~` gives it, null for null, and
// undecided wherever the operator fails (a number, a list), which the general evaluation reports.
TEST(StoredTest, RegexTestsAgreeWithTheGeneralOperator) {
  RegexCache cache;
  for (const std::string pattern :
       {"A.*", "^Ada$", "(?i)ADA", "", "a.b", "^.{60}$", "^$", "Berg|da"}) {
    const StoredTest test = StoredTest::regex_test(compiled_pattern(pattern));
    for (const Value& stored_value : stored_values()) {
      SCOPED_TRACE(format_value_debug(stored_value) + " =~ '" + pattern + "'");
      const Stored stored(stored_value);
      const StoredProperty entry = stored.entry();
      const Result<Value> expected =
          evaluate_regex_match(stored_value, Value::string(pattern), cache);
      EXPECT_EQ(truth_text(test.decide(&entry)),
                expected ? truth_text(*expected) : truth_text(StoredTruth::Undecided));
    }
    EXPECT_EQ(truth_text(test.decide(nullptr)), "null");
  }
  EXPECT_EQ(compiled_pattern("("), nullptr);
}

TEST(StoredTest, NullTestsAgreeWithTheGeneralTest) {
  for (const Value& stored_value : stored_values()) {
    const Stored stored(stored_value);
    const StoredProperty entry = stored.entry();
    for (const bool is_null : {true, false}) {
      SCOPED_TRACE(format_value_debug(stored_value) + (is_null ? " IS NULL" : " IS NOT NULL"));
      const StoredTest test = StoredTest::null_test(is_null);
      EXPECT_EQ(truth_text(test.decide(&entry)),
                truth_text(evaluate_null_predicate(stored_value, is_null)));
      EXPECT_EQ(truth_text(test.decide(nullptr)),
                truth_text(evaluate_null_predicate(Value(), is_null)));
    }
  }
}

// Lists of constants as IN meets them: each stored value alone and beside a null, numbers of
// the other kind that equal or round to them, NaN, a nested list, the empty list.
std::vector<Value> lists() {
  std::vector<Value> out = {
      Value::list({}),
      Value::list({Value::null()}),
      Value::list({Value::integer(1), Value::floating(2.0), Value::string("Ada")}),
      Value::list({Value::floating(static_cast<double>(kBig))}),
      Value::list({Value::integer(kBig - 1)}),
      Value::list({Value::floating(std::nan("")), Value::integer(0)}),
      Value::list({Value::list({Value::integer(2), Value::null()}), Value::string("")}),
      Value::list({Value::boolean(true), Value::null(), Value::floating(-0.0)}),
  };
  for (const Value& item : stored_values()) {
    out.push_back(Value::list({item}));
    out.push_back(Value::list({Value::null(), item}));
  }
  return out;
}

TEST(StoredTest, MembershipAgreesWithTheGeneralIn) {
  for (const Value& list : lists()) {
    const auto set = std::make_shared<const MembershipSet>(*list.as_list());
    const StoredTest test = StoredTest::membership(set);
    for (const Value& element : stored_values()) {
      SCOPED_TRACE(format_value_debug(element) + " IN " + format_value_debug(list));
      const Result<Value> expected = evaluate_in(element, list);
      ASSERT_TRUE(expected.has_value());
      const StoredTruth from_value = set->find(element);
      if (element.kind() == ValueKind::List || element.kind() == ValueKind::Date) {
        EXPECT_EQ(truth_text(from_value), "undecided");
      } else {
        EXPECT_EQ(truth_text(from_value), truth_text(*expected));
      }
      const Stored stored(element);
      const StoredProperty entry = stored.entry();
      const StoredTruth from_entry = test.decide(&entry);
      if (from_entry != StoredTruth::Undecided) {
        EXPECT_EQ(truth_text(from_entry), truth_text(*expected));
      }
      // Only what a set cannot hold is left to the general path.
      EXPECT_EQ(from_entry == StoredTruth::Undecided, from_value == StoredTruth::Undecided);
    }
    EXPECT_EQ(truth_text(test.decide(nullptr)), truth_text(*evaluate_in(Value(), list)));
  }
}

TEST(StoredTest, InNullIsNullForEveryElement) {
  const StoredTest test = StoredTest::membership(nullptr);
  for (const Value& element : stored_values()) {
    const Stored stored(element);
    const StoredProperty entry = stored.entry();
    EXPECT_EQ(truth_text(test.decide(&entry)), "null") << format_value_debug(element);
  }
  EXPECT_EQ(truth_text(test.decide(nullptr)), "null");
}

}  // namespace
}  // namespace tarn
