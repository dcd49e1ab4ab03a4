// Three-valued NOT, AND, OR and XOR over truthiness, with null as the third value.
#pragma once

#include <optional>

#include "result/value.h"

namespace tarn {

// AND and OR evaluate their right operand only when the left one leaves the result open, and
// only the evaluator holds unevaluated operands, so each connective comes in two steps:
//
//   Value left = evaluate(lhs);                       // an error is returned at once
//   if (std::optional<Value> done = and_decided_by_left(left)) return *done;
//   Value right = evaluate(rhs);                      // an error is returned
//   return and_values(left, right);
//
// `and_values` / `or_values` give the full table for two evaluated operands, so a caller that
// evaluates both (the aggregating projection) gets the same results.

// A falsy left operand decides AND as false; a truthy or null one leaves it open.
std::optional<Value> and_decided_by_left(const Value& left);
// Truthy left: the truthiness of right (null stays null). Null left: false only for the
// Boolean false on the right, null otherwise (also for 0, "" or true). Falsy left: false.
Value and_values(const Value& left, const Value& right);

// A truthy left operand decides OR as true; a falsy or null one leaves it open.
std::optional<Value> or_decided_by_left(const Value& left);
// Falsy left: the truthiness of right (null stays null). Null left: true only for the
// Boolean true on the right, null otherwise (also for 1 or "a"). Truthy left: true.
Value or_values(const Value& left, const Value& right);

// Null on either side gives null; two Booleans give whether they differ; otherwise whether
// exactly one side is truthy.
Value xor_values(const Value& left, const Value& right);

// Null gives null; otherwise the negated truthiness (NOT 0 is true, NOT 'a' is false).
Value not_value(const Value& operand);

}  // namespace tarn
