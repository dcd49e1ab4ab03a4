// The arithmetic operators over evaluated operands. Each function tries its rules in a fixed
// order: two Integers, then two numbers, then texts and lists (for `+`), then the temporal
// cases (`+ - * /` only), and last the kind error (or null for `+`).
#include "executor/predicates/arithmetic.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "executor/functions/size_limits.h"
#include "executor/predicates/list_concatenation.h"
#include "executor/predicates/temporal_operations.h"

namespace tarn {
namespace {

// Through unsigned arithmetic, which wraps by definition, where signed overflow would not.
std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_subtract(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_multiply(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Both operands as doubles when both are numbers and at least one is a Float.
bool as_float_pair(const Value& left, const Value& right, double& a, double& b) {
  if (!left.is_number() || !right.is_number()) return false;
  const std::int64_t* left_integer = left.as_integer();
  const std::int64_t* right_integer = right.as_integer();
  if (left_integer != nullptr && right_integer != nullptr) return false;
  a = left_integer != nullptr ? static_cast<double>(*left_integer) : *left.as_float();
  b = right_integer != nullptr ? static_cast<double>(*right_integer) : *right.as_float();
  return true;
}

// Every kind error of these operators: a verb, one type, a joining word, the other type.
QueryError operand_kinds_error(std::string_view opening, const Value& first,
                               std::string_view joining, const Value& second) {
  std::string message(opening);
  message += type_name(first);
  message += joining;
  message += type_name(second);
  return QueryError::type_mismatch(std::move(message));
}

// The temporal answer for the pair, when either operand is temporal and the temporal rules
// define it.
std::optional<Result<Value>> temporal_case(ArithmeticOperator op, const Value& left,
                                           const Value& right) {
  if (!is_temporal_kind(left) && !is_temporal_kind(right)) return std::nullopt;
  return temporal_arithmetic(op, left, right);
}

bool is_integer_zero(const Value& value) {
  const std::int64_t* integer = value.as_integer();
  return integer != nullptr && *integer == 0;
}

}  // namespace

Result<Value> add_values(const Value& left, const Value& right) {
  const std::int64_t* a = left.as_integer();
  const std::int64_t* b = right.as_integer();
  if (a != nullptr && b != nullptr) return Value::integer(wrapping_add(*a, *b));
  double x = 0;
  double y = 0;
  if (as_float_pair(left, right, x, y)) return Value::floating(x + y);
  const std::string* left_text = left.as_string();
  const std::string* right_text = right.as_string();
  if (left_text != nullptr && right_text != nullptr) {
    if (auto fits = check_joined_text_bytes(left_text->size() + right_text->size()); !fits) {
      return std::unexpected(fits.error());
    }
    std::string joined;
    joined.reserve(left_text->size() + right_text->size());
    joined += *left_text;
    joined += *right_text;
    return Value::string(std::move(joined));
  }
  if (joins_lists(left, right)) return concatenate_lists(left, right);
  if (auto temporal = temporal_case(ArithmeticOperator::Add, left, right)) {
    return std::move(*temporal);
  }
  return Value::null();
}

Result<Value> subtract_values(const Value& left, const Value& right) {
  const std::int64_t* a = left.as_integer();
  const std::int64_t* b = right.as_integer();
  if (a != nullptr && b != nullptr) return Value::integer(wrapping_subtract(*a, *b));
  double x = 0;
  double y = 0;
  if (as_float_pair(left, right, x, y)) return Value::floating(x - y);
  if (auto temporal = temporal_case(ArithmeticOperator::Subtract, left, right)) {
    return std::move(*temporal);
  }
  return std::unexpected(operand_kinds_error("Cannot subtract ", right, " from ", left));
}

Result<Value> multiply_values(const Value& left, const Value& right) {
  const std::int64_t* a = left.as_integer();
  const std::int64_t* b = right.as_integer();
  if (a != nullptr && b != nullptr) return Value::integer(wrapping_multiply(*a, *b));
  double x = 0;
  double y = 0;
  if (as_float_pair(left, right, x, y)) return Value::floating(x * y);
  if (auto temporal = temporal_case(ArithmeticOperator::Multiply, left, right)) {
    return std::move(*temporal);
  }
  return std::unexpected(operand_kinds_error("Cannot multiply ", left, " and ", right));
}

Result<Value> divide_values(const Value& left, const Value& right) {
  // The divisor decides first: an Integer zero gives null whatever stands on the left.
  if (is_integer_zero(right)) return Value::null();
  const std::int64_t* a = left.as_integer();
  const std::int64_t* b = right.as_integer();
  if (a != nullptr && b != nullptr) {
    // The one quotient that does not fit wraps, as + - * do, instead of trapping.
    if (*b == -1) return Value::integer(wrapping_subtract(0, *a));
    return Value::integer(*a / *b);
  }
  double x = 0;
  double y = 0;
  if (as_float_pair(left, right, x, y)) return Value::floating(x / y);
  if (auto temporal = temporal_case(ArithmeticOperator::Divide, left, right)) {
    return std::move(*temporal);
  }
  return std::unexpected(operand_kinds_error("Cannot divide ", left, " by ", right));
}

Result<Value> modulo_values(const Value& left, const Value& right) {
  if (is_integer_zero(right)) return Value::null();
  if (const double* divisor = right.as_float(); divisor != nullptr && *divisor == 0.0) {
    return Value::null();
  }
  const std::int64_t* a = left.as_integer();
  const std::int64_t* b = right.as_integer();
  if (a != nullptr && b != nullptr) {
    // Every remainder by -1 is 0; computing it for the smallest Integer would trap.
    if (*b == -1) return Value::integer(0);
    return Value::integer(*a % *b);
  }
  double x = 0;
  double y = 0;
  if (as_float_pair(left, right, x, y)) return Value::floating(std::fmod(x, y));
  return std::unexpected(operand_kinds_error("Cannot compute ", left, " % ", right));
}

Result<Value> power_values(const Value& left, const Value& right) {
  if (left.is_number() && right.is_number()) {
    const std::int64_t* a = left.as_integer();
    const std::int64_t* b = right.as_integer();
    const double base = a != nullptr ? static_cast<double>(*a) : *left.as_float();
    const double exponent = b != nullptr ? static_cast<double>(*b) : *right.as_float();
    return Value::floating(std::pow(base, exponent));
  }
  return std::unexpected(operand_kinds_error("Cannot compute ", left, " ^ ", right));
}

Result<Value> apply_arithmetic(ArithmeticOperator op, const Value& left, const Value& right) {
  if (left.is_null() || right.is_null()) return Value::null();
  switch (op) {
    case ArithmeticOperator::Add:
      return add_values(left, right);
    case ArithmeticOperator::Subtract:
      return subtract_values(left, right);
    case ArithmeticOperator::Multiply:
      return multiply_values(left, right);
    case ArithmeticOperator::Divide:
      return divide_values(left, right);
    case ArithmeticOperator::Modulo:
      return modulo_values(left, right);
    case ArithmeticOperator::Power:
      return power_values(left, right);
  }
  return std::unexpected(QueryError::internal("unknown arithmetic operator"));
}

}  // namespace tarn
