// `+` with a list operand: the one way lists are joined, by the evaluator and the aggregating
// projection alike.
#pragma once

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// Whether `+` over these operands joins lists (at least one of them is a list).
bool joins_lists(const Value& left, const Value& right);

// Two lists: the left's elements followed by the right's; a list and another value: the list
// with the value appended; another value and a list: the value followed by the list's elements.
// A list longer than the list limit (functions/size_limits.h) is refused before it is built.
// REQUIRES: joins_lists(left, right).
[[nodiscard]] Result<Value> concatenate_lists(const Value& left, const Value& right);

}  // namespace tarn
