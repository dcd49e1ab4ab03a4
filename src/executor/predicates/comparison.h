// Equality and ordering comparisons as the query language sees them (three-valued).
#pragma once

#include "result/error.h"
#include "result/value.h"

namespace tarn {

enum class ComparisonOperator {
  Equal,
  NotEqual,
  LessThan,
  LessThanOrEqual,
  GreaterThan,
  GreaterThanOrEqual,
};

// The operator that compares the operands the other way round: `a < b` is `b > a`.
inline ComparisonOperator mirrored(ComparisonOperator op) {
  switch (op) {
    case ComparisonOperator::LessThan:
      return ComparisonOperator::GreaterThan;
    case ComparisonOperator::LessThanOrEqual:
      return ComparisonOperator::GreaterThanOrEqual;
    case ComparisonOperator::GreaterThan:
      return ComparisonOperator::LessThan;
    case ComparisonOperator::GreaterThanOrEqual:
      return ComparisonOperator::LessThanOrEqual;
    case ComparisonOperator::Equal:
    case ComparisonOperator::NotEqual:
      break;
  }
  return op;
}

// The three-valued `=`: null when either side is null; lists pair by position and maps by key,
// where a false pair decides false even beside null pairs, and a null pair otherwise makes the
// result null; everything else by value equality (1 = 1.0 holds, NaN equals nothing).
// Fails only for values nested too deep to compare.
[[nodiscard]] Result<Value> evaluate_equality(const Value& left, const Value& right);

// One comparison operator over two evaluated operands, with the rules every binary operator
// shares: null on either side gives null; a NaN makes `=` false, `<>` true, and the orderings
// false between two numbers, null otherwise. Orderings of incomparable values give null.
// A chained comparison `a < b <= c` is evaluated pair by pair with this step.
[[nodiscard]] Result<Value> evaluate_comparison(ComparisonOperator op, const Value& left,
                                                const Value& right);

}  // namespace tarn
