// STARTS WITH, ENDS WITH, CONTAINS and the null tests.
#include "executor/predicates/string_predicates.h"

#include <string>

namespace tarn {

Value evaluate_string_predicate(StringPredicate predicate, const Value& left, const Value& right) {
  const std::string* text = left.as_string();
  const std::string* part = right.as_string();
  if (text == nullptr || part == nullptr) return Value::null();
  switch (predicate) {
    case StringPredicate::StartsWith:
      return Value::boolean(text->starts_with(*part));
    case StringPredicate::EndsWith:
      return Value::boolean(text->ends_with(*part));
    case StringPredicate::Contains:
      return Value::boolean(text->find(*part) != std::string::npos);
  }
  return Value::null();
}

Value evaluate_null_predicate(const Value& operand, bool is_null_test) {
  return Value::boolean(operand.is_null() == is_null_test);
}

}  // namespace tarn
