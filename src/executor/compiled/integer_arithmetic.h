// The arithmetic operators over two Integers, as the general operators define them: + - *
// wrap in 64-bit two's complement, / truncates toward zero, % takes the sign of the left
// operand, any remainder by -1 is 0, the smallest Integer divided by -1 wraps to itself, and a
// zero divisor gives null. For the compiled forms that compute Integers without a Value.
#pragma once

#include <cstdint>
#include <optional>

#include "ast/expression.h"

namespace tarn {

inline bool is_integer_operator(ast::BinaryOperator op) {
  return op == ast::BinaryOperator::Add || op == ast::BinaryOperator::Subtract ||
         op == ast::BinaryOperator::Multiply || op == ast::BinaryOperator::Divide ||
         op == ast::BinaryOperator::Modulo;
}

// `a op b`, or none where the answer is null (a zero divisor). REQUIRES: is_integer_operator.
inline std::optional<std::int64_t> integer_answer(ast::BinaryOperator op, std::int64_t a,
                                                  std::int64_t b) {
  // Unsigned arithmetic wraps by definition, where signed overflow would not.
  const auto x = static_cast<std::uint64_t>(a);
  const auto y = static_cast<std::uint64_t>(b);
  switch (op) {
    case ast::BinaryOperator::Add:
      return static_cast<std::int64_t>(x + y);
    case ast::BinaryOperator::Subtract:
      return static_cast<std::int64_t>(x - y);
    case ast::BinaryOperator::Multiply:
      return static_cast<std::int64_t>(x * y);
    case ast::BinaryOperator::Divide:
      if (b == 0) return std::nullopt;
      return b == -1 ? static_cast<std::int64_t>(0 - x) : a / b;
    default:  // Modulo
      if (b == 0) return std::nullopt;
      return b == -1 ? 0 : a % b;
  }
}

}  // namespace tarn
