// The value-level operators: connectives, comparisons, IN, string and null tests, signs, labels.
#include <limits>

#include <gtest/gtest.h>

#include "executor/predicates/comparison.h"
#include "executor/predicates/label_check.h"
#include "executor/predicates/logic.h"
#include "executor/predicates/membership.h"
#include "executor/predicates/string_predicates.h"
#include "executor/predicates/unary_sign.h"
#include "value_test_prelude.h"

namespace tarn {
namespace {

// Pins down the three-valued results of the operators by calling them directly on built values,
// without parsing a query. Most tests walk a table of operands and expected values, and compare
// with same_value because the query-level equality under test answers null for null operands and
// false for NaN. Operators that can fail return a Result, which the table loops check before
// reading the value. A trace naming the operands surrounds each table row, so a failure points at
// its case.
struct BinaryCase {
  Value left;
  Value right;
  Value expected;
};

// AND and OR as the evaluator runs them: the left operand may decide alone.
Value run_and(const Value& left, const Value& right) {
  // The optional says whether the left operand settles the answer, and the Value inside is that
  // answer. An engaged optional holding false still returns here; only an empty one lets the right
  // operand matter.
  if (std::optional<Value> decided = and_decided_by_left(left)) return *decided;
  return and_values(left, right);
}
Value run_or(const Value& left, const Value& right) {
  if (std::optional<Value> decided = or_decided_by_left(left)) return *decided;
  return or_values(left, right);
}

TEST(Logic, And) {
  // Operands count by truth value: 0, -0.0, the empty string, the empty list and the empty map are
  // false, while NaN is true. Null is not symmetric here. 0 AND null is false because the left
  // side decides, but null AND 0 is null, since after a null left operand only a Boolean false on
  // the right gives false.
  const BinaryCase cases[] = {
      {N(), B(false), B(false)}, {N(), I(0), N()},           {N(), B(true), N()},
      {N(), N(), N()},           {N(), S(""), N()},          {I(1), S("a"), B(true)},
      {I(1), N(), N()},          {B(true), I(0), B(false)},  {S("x"), L({}), B(false)},
      {B(false), N(), B(false)}, {I(0), N(), B(false)},      {F(-0.0), B(true), B(false)},
      {NaN(), B(true), B(true)}, {M({}), B(true), B(false)},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(format_value_debug(c.left) + " AND " + format_value_debug(c.right));
    EXPECT_TRUE(same_value(run_and(c.left, c.right), c.expected));
    // Evaluating both sides (as the aggregating projection does) must give the same.
    EXPECT_TRUE(same_value(and_values(c.left, c.right), c.expected));
  }
}

TEST(Logic, Or) {
  // Mirrors AND: 2 OR null is true because the left side decides, but null OR 2 would not be
  // settled the same way, as null OR 1 shows by giving null. After a null left operand only a
  // Boolean true on the right gives true.
  const BinaryCase cases[] = {
      {N(), B(true), B(true)},
      {N(), I(1), N()},
      {N(), S("a"), N()},
      {N(), B(false), N()},
      {N(), N(), N()},
      {B(true), N(), B(true)},
      {I(2), N(), B(true)},
      {B(false), N(), N()},
      {I(0), S("a"), B(true)},
      {S(""), L({}), B(false)},
      {F(0.0), B(false), B(false)},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(format_value_debug(c.left) + " OR " + format_value_debug(c.right));
    EXPECT_TRUE(same_value(run_or(c.left, c.right), c.expected));
    EXPECT_TRUE(same_value(or_values(c.left, c.right), c.expected));
  }
}

// These expectations test whether the optional is engaged, not the value in it. For a false left
// operand of AND the check passes because an answer exists, although that answer is false. Null
// never decides, so the right operand must still be looked at.
TEST(Logic, ShortCircuitLeavesOnlyOpenCasesToTheRightOperand) {
  EXPECT_TRUE(and_decided_by_left(B(false)));
  EXPECT_TRUE(and_decided_by_left(I(0)));
  EXPECT_FALSE(and_decided_by_left(N()));
  EXPECT_FALSE(and_decided_by_left(B(true)));
  EXPECT_TRUE(or_decided_by_left(B(true)));
  EXPECT_TRUE(or_decided_by_left(S("a")));
  EXPECT_FALSE(or_decided_by_left(N()));
  EXPECT_FALSE(or_decided_by_left(I(0)));
}

TEST(Logic, XorAndNot) {
  // XOR has no deciding operand, since the other side can always flip the result, so a null on
  // either side gives null. Otherwise the truth values are compared: "a" XOR "b" is false because
  // both strings count as true.
  const BinaryCase xor_cases[] = {
      {B(true), N(), N()},        {N(), B(false), N()},         {I(1), I(0), B(true)},
      {S("a"), S("b"), B(false)}, {B(true), B(true), B(false)}, {B(true), B(false), B(true)},
      {B(false), I(0), B(false)}, {NaN(), I(0), B(true)},
  };
  for (const BinaryCase& c : xor_cases) {
    SCOPED_TRACE(format_value_debug(c.left) + " XOR " + format_value_debug(c.right));
    EXPECT_TRUE(same_value(xor_values(c.left, c.right), c.expected));
  }
  EXPECT_TRUE(same_value(not_value(N()), N()));
  EXPECT_TRUE(same_value(not_value(I(0)), B(true)));
  EXPECT_TRUE(same_value(not_value(S("a")), B(false)));
  EXPECT_TRUE(same_value(not_value(F(-0.0)), B(true)));
}

struct ComparisonCase {
  Value left;
  ComparisonOperator op;
  Value right;
  Value expected;
};

// Equality looks inside lists and maps and keeps three outcomes: a definite difference gives
// false, otherwise a null met on the way gives null, otherwise the result is true. NotEqual swaps
// true and false but leaves null as it is.
TEST(Comparison, Table) {
  using Op = ComparisonOperator;
  // For example, [1, null] = [1, null] is null because the second pair is unknown, while [1, null]
  // = [2, null] is false because 1 and 2 already differ. Different lengths or different keys also
  // settle it as false. Orderings between kinds that do not compare, such as 1 < "a", are null,
  // and NaN < "a" is null for the same reason, whereas NaN < 1 is false.
  const ComparisonCase cases[] = {
      {N(), Op::Equal, N(), N()},
      {N(), Op::NotEqual, I(1), N()},
      {I(1), Op::Equal, F(1.0), B(true)},
      {I(1), Op::Equal, S("a"), B(false)},
      {L({I(1), N()}), Op::Equal, L({I(1), N()}), N()},
      {L({I(1), N()}), Op::Equal, L({I(2), N()}), B(false)},
      {L({N(), I(1)}), Op::Equal, L({N(), I(2)}), B(false)},  // a later false beats an earlier null
      {L({I(1), I(2)}), Op::Equal, L({I(1)}), B(false)},
      {L({}), Op::Equal, L({}), B(true)},
      {L({L({I(1), N()})}), Op::Equal, L({L({I(1), I(3)})}), N()},
      {L({L({I(1)}), N()}), Op::Equal, L({L({I(1), I(2)}), N()}), B(false)},
      {M({{"a", I(1)}, {"b", I(2)}}), Op::Equal, M({{"b", I(2)}, {"a", I(1)}}), B(true)},
      {M({{"a", N()}}), Op::Equal, M({{"a", N()}}), N()},
      {M({{"a", N()}, {"b", I(1)}}), Op::Equal, M({{"a", I(1)}, {"b", I(2)}}), B(false)},
      {M({{"a", I(1)}}), Op::Equal, M({{"b", I(1)}}), B(false)},
      {M({{"a", I(1)}}), Op::NotEqual, M({{"a", I(1)}, {"b", I(1)}}), B(true)},
      {L({I(1)}), Op::Equal, I(1), B(false)},
      {L({I(1), N()}), Op::NotEqual, L({I(1), N()}), N()},
      {L({I(1)}), Op::NotEqual, L({F(1.0)}), B(false)},
      // NaN on either side.
      {NaN(), Op::Equal, NaN(), B(false)},
      {NaN(), Op::NotEqual, NaN(), B(true)},
      {NaN(), Op::LessThan, I(1), B(false)},
      {I(1), Op::GreaterThanOrEqual, NaN(), B(false)},
      {NaN(), Op::LessThan, S("a"), N()},
      {L({NaN()}), Op::Equal, L({NaN()}), B(false)},
      // Orderings.
      {I(1), Op::LessThan, S("a"), N()},
      {M({{"a", I(1)}}), Op::LessThan, M({{"a", I(2)}}), N()},
      {S("a"), Op::LessThan, S("b"), B(true)},
      {I(2), Op::LessThanOrEqual, F(2.0), B(true)},
      {I(2), Op::LessThan, F(2.0), B(false)},
      {I(3), Op::GreaterThan, I(2), B(true)},
      {I(2), Op::GreaterThanOrEqual, I(3), B(false)},
      {N(), Op::LessThan, I(1), N()},
      {L({I(1), I(2)}), Op::LessThan, L({I(1), I(3)}), B(true)},
  };
  for (const ComparisonCase& c : cases) {
    // The operator appears in the trace as its enum number.
    SCOPED_TRACE(format_value_debug(c.left) + " op" + std::to_string(static_cast<int>(c.op)) + " " +
                 format_value_debug(c.right));
    Result<Value> result = evaluate_comparison(c.op, c.left, c.right);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_TRUE(same_value(*result, c.expected));
  }
}

TEST(Comparison, EqualityOfDeeplyNestedListsDoesNotRecurse) {
  Value left = I(1);
  Value right = I(1);
  // Comparing with one nested call per level would go 200,000 calls deep and could exhaust the
  // stack. The two chains agree at every level, so the comparison has to reach the innermost 1
  // before it can answer true.
  for (int depth = 0; depth < 200'000; ++depth) {
    left = Value::list({left});
    right = Value::list({right});
  }
  Result<Value> equal = evaluate_equality(left, right);
  ASSERT_TRUE(equal) << error_text(equal);
  EXPECT_TRUE(same_value(*equal, B(true)));
}

TEST(Membership, In) {
  // Membership follows equality: a match gives true even after a null, so 1 IN [null, 1] is true,
  // but without a match a null leaves the answer open and 1 IN [null, 2] is null. An empty list
  // has nothing to compare with, so even null IN [] is false. With a string on the right the test
  // is for a substring.
  const BinaryCase cases[] = {
      {I(1), L({N(), I(1)}), B(true)},
      {I(1), L({N(), I(2)}), N()},
      {N(), L({}), B(false)},
      {N(), L({I(1)}), N()},
      {I(1), L({}), B(false)},
      {I(1), N(), N()},
      {F(1.0), L({I(1)}), B(true)},
      {L({I(1)}), L({L({I(1)}), I(2)}), B(true)},
      {L({I(1), N()}), L({L({I(1), N()})}), N()},
      {S("b"), S("abc"), B(true)},
      {S(""), S("abc"), B(true)},
      {I(1), S("abc"), B(false)},
      {N(), S("abc"), N()},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(format_value_debug(c.left) + " IN " + format_value_debug(c.right));
    Result<Value> result = evaluate_in(c.left, c.right);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_TRUE(same_value(*result, c.expected));
  }
  EXPECT_EQ(error_text(evaluate_in(I(1), I(5))),
            "Type error: IN requires a list or string, got INTEGER");
  // The kind of the right operand is checked even when the left is null, so null does not hide the
  // error. A null right operand, by contrast, gives null.
  EXPECT_EQ(error_text(evaluate_in(N(), M({}))),
            "Type error: IN requires a list or string, got MAP");
}

TEST(StringPredicates, StartsEndsContains) {
  struct Case {
    StringPredicate predicate;
    Value left;
    Value right;
    Value expected;
  };
  using P = StringPredicate;
  // An operand that is not a string gives null rather than an error, on either side. The empty
  // string matches everywhere, and Contains needs a contiguous run, so "ac" is not found in "abc".
  const Case cases[] = {
      {P::StartsWith, S("abc"), S(""), B(true)},   {P::StartsWith, S("abc"), S("ab"), B(true)},
      {P::StartsWith, S("abc"), S("b"), B(false)}, {P::EndsWith, S("ab"), S("abc"), B(false)},
      {P::EndsWith, S("abc"), S("bc"), B(true)},   {P::Contains, S("abc"), S("b"), B(true)},
      {P::Contains, S("abc"), S("ac"), B(false)},  {P::Contains, S(""), S(""), B(true)},
      {P::StartsWith, I(1), S("a"), N()},          {P::EndsWith, S("a"), N(), N()},
      {P::Contains, L({S("a")}), S("a"), N()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_value_debug(c.left) + " / " + format_value_debug(c.right));
    EXPECT_TRUE(same_value(evaluate_string_predicate(c.predicate, c.left, c.right), c.expected));
  }
  // The flag picks the question: true asks whether the value is null, false whether it is not. The
  // answer is a Boolean even for a null operand.
  EXPECT_TRUE(same_value(evaluate_null_predicate(N(), true), B(true)));
  EXPECT_TRUE(same_value(evaluate_null_predicate(N(), false), B(false)));
  EXPECT_TRUE(same_value(evaluate_null_predicate(I(0), true), B(false)));
  EXPECT_TRUE(same_value(evaluate_null_predicate(L({}), false), B(true)));
}

TEST(UnarySign, MinusAndPlus) {
  // The positive counterpart of the smallest Integer is one above the largest, so negation wraps
  // back to the same value.
  EXPECT_TRUE(same_value(*negate_value(I(kMin)), I(kMin)));
  EXPECT_TRUE(same_value(*negate_value(I(5)), I(-5)));
  EXPECT_TRUE(same_value(*negate_value(F(0.0)), F(-0.0)));
  EXPECT_TRUE(same_value(*negate_value(NaN()), NaN()));
  EXPECT_TRUE(same_value(*negate_value(N()), N()));
  EXPECT_TRUE(same_value(*unary_plus_value(F(-1.5)), F(-1.5)));
  EXPECT_TRUE(same_value(*unary_plus_value(N()), N()));
  EXPECT_EQ(error_text(negate_value(S("a"))), "Type error: Cannot negate STRING");
  EXPECT_EQ(error_text(unary_plus_value(S("a"))), "Type error: Cannot apply + to STRING");
  // A Boolean is not taken as 0 or 1 here, so it has no sign to change.
  EXPECT_EQ(error_text(negate_value(B(true))), "Type error: Cannot negate BOOLEAN");
}

TEST(LabelCheck, NodesRelationshipsAndOthers) {
  const Value node = Value::node(NodeValue{.id = 1, .labels = {"A", "B"}});
  const Value relationship = Value::relationship(RelationshipValue{.id = 2, .rel_type = "T"});
  using Labels = std::vector<std::string>;
  struct Case {
    Value value;
    Labels labels;
    Value expected;
  };
  // All the listed labels must be present, matched with case. A relationship has a single type, so
  // repeating it still holds, while adding a different one cannot. Other kinds of value give
  // false, and only null gives null.
  const Case cases[] = {
      {node, {"A", "B"}, B(true)},
      {node, {"B"}, B(true)},
      {node, {"A", "C"}, B(false)},
      {node, {"a"}, B(false)},
      {relationship, {"T"}, B(true)},
      {relationship, {"T", "T"}, B(true)},
      {relationship, {"T", "U"}, B(false)},
      {relationship, {"A"}, B(false)},
      {I(1), {"A"}, B(false)},
      {N(), {"A"}, N()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_value_debug(c.value));
    EXPECT_TRUE(same_value(evaluate_label_check(c.value, c.labels), c.expected));
  }
}

}  // namespace
}  // namespace tarn
