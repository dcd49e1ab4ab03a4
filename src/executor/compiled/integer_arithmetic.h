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

// `a op b` into `out`, false where the answer is null (a zero divisor), for loops that keep the
// answer in a register. REQUIRES: is_integer_operator.
inline bool integer_answer_into(ast::BinaryOperator op, std::int64_t a, std::int64_t b,
                                std::int64_t& out) {
  // Unsigned arithmetic wraps by definition, where signed overflow would not.
  const auto x = static_cast<std::uint64_t>(a);
  const auto y = static_cast<std::uint64_t>(b);
  switch (op) {
    case ast::BinaryOperator::Add:
      out = static_cast<std::int64_t>(x + y);
      return true;
    case ast::BinaryOperator::Subtract:
      out = static_cast<std::int64_t>(x - y);
      return true;
    case ast::BinaryOperator::Multiply:
      out = static_cast<std::int64_t>(x * y);
      return true;
    case ast::BinaryOperator::Divide:
      if (b == 0) return false;
      out = b == -1 ? static_cast<std::int64_t>(0 - x) : a / b;
      return true;
    default:  // Modulo
      if (b == 0) return false;
      out = b == -1 ? 0 : a % b;
      return true;
  }
}

// `a op b`, or none where the answer is null (a zero divisor). REQUIRES: is_integer_operator.
inline std::optional<std::int64_t> integer_answer(ast::BinaryOperator op, std::int64_t a,
                                                  std::int64_t b) {
  std::int64_t out = 0;
  if (!integer_answer_into(op, a, b, out)) return std::nullopt;
  return out;
}

}  // namespace tarn
