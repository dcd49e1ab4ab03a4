// STARTS WITH, ENDS WITH, CONTAINS and IS [NOT] NULL over evaluated operands.
#pragma once

#include "result/value.h"

namespace tarn {

enum class StringPredicate { StartsWith, EndsWith, Contains };

// Null unless both operands are strings (never an error). Bytes are compared; an empty right
// operand gives true for all three.
Value evaluate_string_predicate(StringPredicate predicate, const Value& left, const Value& right);

// IS NULL (`is_null_test` true) and IS NOT NULL: always a Boolean, never null.
Value evaluate_null_predicate(const Value& operand, bool is_null_test);

}  // namespace tarn
