// The IN predicate.
#include "executor/predicates/membership.h"

#include <string>

#include "executor/predicates/comparison.h"

namespace tarn {

Result<Value> evaluate_in(const Value& element, const Value& collection) {
  if (collection.is_null()) return Value::null();
  if (const std::vector<Value>* items = collection.as_list()) {
    // Tested before the null element, because nothing can equal a member of an empty list: null IN
    // [] is false, while null IN [1] is null.
    if (items->empty()) return Value::boolean(false);
    if (element.is_null()) return Value::null();
    bool undecided = false;
    for (const Value& item : *items) {
      // Items are compared in list order, so a match returns before a later item could fail, and a
      // failure ends the search even if a later item would match.
      Result<Value> equal = evaluate_equality(element, item);
      if (!equal) return equal;
      if (equal->is_null()) {
        // Only remembered, since a later item may still match: 2 IN [null, 2] is true, 3 IN [null,
        // 2] is null.
        undecided = true;
      } else if (*equal->as_boolean()) {
        // The dereference relies on evaluate_equality yielding nothing but null or a Boolean; null
        // was handled just above.
        return Value::boolean(true);
      }
    }
    return undecided ? Value::null() : Value::boolean(false);
  }
  if (const std::string* text = collection.as_string()) {
    if (element.is_null()) return Value::null();
    const std::string* needle = element.as_string();
    if (needle == nullptr) return Value::boolean(false);
    return Value::boolean(text->find(*needle) != std::string::npos);
  }
  std::string message = "IN requires a list or string, got ";
  message += type_name(collection);
  return std::unexpected(QueryError::type_mismatch(std::move(message)));
}

}  // namespace tarn
