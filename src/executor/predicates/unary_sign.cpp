// Unary minus and plus.
#include "executor/predicates/unary_sign.h"

#include <string>

namespace tarn {

Result<Value> negate_value(Value operand) {
  if (operand.is_null()) return operand;
  if (const std::int64_t* integer = operand.as_integer()) {
    // Through unsigned arithmetic: wraps, so the smallest Integer negates to itself.
    return Value::integer(static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(*integer)));
  }
  if (const double* number = operand.as_float()) return Value::floating(-*number);
  std::string message = "Cannot negate ";
  message += type_name(operand);
  return std::unexpected(QueryError::type_mismatch(std::move(message)));
}

Result<Value> unary_plus_value(Value operand) {
  if (operand.is_null() || operand.is_number()) return operand;
  std::string message = "Cannot apply + to ";
  message += type_name(operand);
  return std::unexpected(QueryError::type_mismatch(std::move(message)));
}

}  // namespace tarn
