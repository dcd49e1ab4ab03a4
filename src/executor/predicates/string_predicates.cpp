// STARTS WITH, ENDS WITH, CONTAINS and the null tests.
#include "executor/predicates/string_predicates.h"

#include <string>

namespace tarn {

// A non-string on either side, null included, gives a null Value; otherwise string_predicate_holds
// decides.
Value evaluate_string_predicate(StringPredicate predicate, const Value& left, const Value& right) {
  const std::string* text = left.as_string();
  const std::string* part = right.as_string();
  if (text == nullptr || part == nullptr) return Value::null();
  return Value::boolean(string_predicate_holds(predicate, *text, *part));
}

// The two flags are compared, so a null operand is true for IS NULL and false for IS NOT NULL.
Value evaluate_null_predicate(const Value& operand, bool is_null_test) {
  return Value::boolean(operand.is_null() == is_null_test);
}

}  // namespace tarn
