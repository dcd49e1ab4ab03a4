// Unary minus and plus on evaluated operands.
#pragma once

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// Null gives null; an Integer negates in 64-bit two's complement (the smallest negates to
// itself); a Float flips its sign (0.0 to -0.0, NaN stays NaN); anything else fails with
// "Cannot negate <TYPE>".
[[nodiscard]] Result<Value> negate_value(Value operand);

// Null gives null; a number is returned unchanged; anything else fails with
// "Cannot apply + to <TYPE>".
[[nodiscard]] Result<Value> unary_plus_value(Value operand);

}  // namespace tarn
