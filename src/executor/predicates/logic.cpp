// Three-valued connectives over truthiness.
#include "executor/predicates/logic.h"

namespace tarn {
namespace {

// Null is excluded explicitly, so that a null left operand leaves AND open instead of deciding it
// as false.
bool is_falsy(const Value& value) { return !value.is_null() && !is_truthy(value); }

// The truthiness of `value` as a Boolean, null staying null.
Value truth_or_null(const Value& value) {
  return value.is_null() ? Value::null() : Value::boolean(is_truthy(value));
}

// A value of another kind never matches, whatever its truthiness. That is why null AND false is
// false while null AND 0 is null.
bool is_boolean(const Value& value, bool wanted) {
  const bool* flag = value.as_boolean();
  return flag != nullptr && *flag == wanted;
}

}  // namespace

std::optional<Value> and_decided_by_left(const Value& left) {
  if (is_falsy(left)) return Value::boolean(false);
  return std::nullopt;
}

// Not symmetric: null AND 0 is null, but 0 AND null is false, so swapping the operands can change
// the result.
Value and_values(const Value& left, const Value& right) {
  if (left.is_null()) return is_boolean(right, false) ? Value::boolean(false) : Value::null();
  if (!is_truthy(left)) return Value::boolean(false);
  // The left side is truthy here, so the right one decides, converted to a Boolean: true AND 'a'
  // gives true, not 'a'.
  return truth_or_null(right);
}

std::optional<Value> or_decided_by_left(const Value& left) {
  if (is_truthy(left)) return Value::boolean(true);
  return std::nullopt;
}

Value or_values(const Value& left, const Value& right) {
  // Null must be handled before the truthiness test below, as only the Boolean true can settle OR
  // beside it.
  if (left.is_null()) return is_boolean(right, true) ? Value::boolean(true) : Value::null();
  if (is_truthy(left)) return Value::boolean(true);
  return truth_or_null(right);
}

Value xor_values(const Value& left, const Value& right) {
  if (left.is_null() || right.is_null()) return Value::null();
  const bool* left_flag = left.as_boolean();
  const bool* right_flag = right.as_boolean();
  if (left_flag != nullptr && right_flag != nullptr)
    return Value::boolean(*left_flag != *right_flag);
  // Reached when at least one side is not a Boolean: true XOR 'a' compares true with true and
  // gives false.
  return Value::boolean(is_truthy(left) != is_truthy(right));
}

Value not_value(const Value& operand) {
  if (operand.is_null()) return Value::null();
  return Value::boolean(!is_truthy(operand));
}

}  // namespace tarn
