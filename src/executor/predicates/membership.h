// The IN predicate over an evaluated element and collection.
#pragma once

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// `element IN collection`:
//   - collection null: null;
//   - list: empty gives false (even for a null element); a null element gives null; otherwise
//     true at the first element equal by `evaluate_equality`, else null when some comparison
//     was null, else false;
//   - string: null element gives null, a string element whether it is a substring, any other
//     element false;
//   - anything else fails with "IN requires a list or string, got <TYPE>".
[[nodiscard]] Result<Value> evaluate_in(const Value& element, const Value& collection);

}  // namespace tarn
