// The arithmetic operators + - * / % ^ over two evaluated, non-null operands: numbers, texts,
// lists, and (through temporal_operations.h) dates, times and durations.
//
// Integers wrap in 64-bit two's complement for + - * (no overflow error); an Integer meeting a
// Float becomes a Float first. Dividing by an Integer zero, and taking a remainder by any zero,
// gives null rather than an error, whatever the left operand is.
#pragma once

#include "result/error.h"
#include "result/value.h"

namespace tarn {

enum class ArithmeticOperator { Add, Subtract, Multiply, Divide, Modulo, Power };

// Numbers add, texts concatenate, two lists join, a list and another value append or prepend
// it; temporal values move by a duration. Every other pair gives null: `+` never fails.
[[nodiscard]] Result<Value> add_values(const Value& left, const Value& right);
// Fails with "Cannot subtract <RIGHT> from <LEFT>" (right operand's type first).
[[nodiscard]] Result<Value> subtract_values(const Value& left, const Value& right);
// Fails with "Cannot multiply <LEFT> and <RIGHT>".
[[nodiscard]] Result<Value> multiply_values(const Value& left, const Value& right);
// Integer division truncates toward zero; the smallest Integer divided by -1 wraps to itself.
// A Float divisor follows IEEE (7 / 0.0 is infinity). Fails with "Cannot divide <L> by <R>".
[[nodiscard]] Result<Value> divide_values(const Value& left, const Value& right);
// The remainder of truncated division (sign of the left operand); by -1 it is 0, also for the
// smallest Integer. Fails with "Cannot compute <L> % <R>".
[[nodiscard]] Result<Value> modulo_values(const Value& left, const Value& right);
// Always a Float for two numbers (2 ^ 3 is 8.0). Fails with "Cannot compute <L> ^ <R>".
[[nodiscard]] Result<Value> power_values(const Value& left, const Value& right);

// One of the six by operator. A null operand gives null, the rule every binary operator shares.
[[nodiscard]] Result<Value> apply_arithmetic(ArithmeticOperator op, const Value& left,
                                             const Value& right);

}  // namespace tarn
