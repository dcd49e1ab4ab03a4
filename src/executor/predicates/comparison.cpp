// Three-valued equality and the comparison operators.
#include "executor/predicates/comparison.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace tarn {
namespace {

bool is_nan(const Value& value) {
  const double* number = value.as_float();
  return number != nullptr && std::isnan(*number);
}

}  // namespace

// Iterative so that lists and maps nested any depth compare without deep recursion. The result
// does not depend on the visiting order: it is false when any pair reached says false, else
// null when any pair held a null, else true; so a work stack serves as well as recursion, and
// stopping at the first false is the same early exit.
Result<Value> evaluate_equality(const Value& left, const Value& right) {
  if (left.is_null() || right.is_null()) return Value::null();
  // Two values neither of which holds others (the common case: a property against a
  // parameter) are one pair of the walk below, without its work stack.
  const auto is_container = [](const Value& value) {
    return value.kind() == ValueKind::List || value.kind() == ValueKind::Map;
  };
  if (!is_container(left) && !is_container(right)) {
    return Value::boolean(value_equals(left, right));
  }
  struct Pair {
    const Value* left;
    const Value* right;
  };
  std::vector<Pair> pending;
  pending.push_back({&left, &right});
  bool undecided = false;
  while (!pending.empty()) {
    const Pair pair = pending.back();
    pending.pop_back();
    if (pair.left->is_null() || pair.right->is_null()) {
      undecided = true;
      continue;
    }
    const std::vector<Value>* left_list = pair.left->as_list();
    const std::vector<Value>* right_list = pair.right->as_list();
    if (left_list != nullptr && right_list != nullptr) {
      if (left_list->size() != right_list->size()) return Value::boolean(false);
      // Pushed in reverse so pairs are taken first to last.
      for (std::size_t i = left_list->size(); i-- > 0;) {
        pending.push_back({&(*left_list)[i], &(*right_list)[i]});
      }
      continue;
    }
    const ValueMap* left_map = pair.left->as_map();
    const ValueMap* right_map = pair.right->as_map();
    if (left_map != nullptr && right_map != nullptr) {
      if (left_map->size() != right_map->size()) return Value::boolean(false);
      for (const auto& [key, value] : *left_map) {
        const Value* other = right_map->get(key);
        if (other == nullptr) return Value::boolean(false);
        pending.push_back({&value, other});
      }
      continue;
    }
    if (!value_equals(*pair.left, *pair.right)) return Value::boolean(false);
  }
  return undecided ? Value::null() : Value::boolean(true);
}

Result<Value> evaluate_comparison(ComparisonOperator op, const Value& left, const Value& right) {
  // Two integers, the common case, compare by value.
  if (const std::int64_t* a = left.as_integer()) {
    if (const std::int64_t* b = right.as_integer()) {
      switch (op) {
        case ComparisonOperator::Equal:
          return Value::boolean(*a == *b);
        case ComparisonOperator::NotEqual:
          return Value::boolean(*a != *b);
        case ComparisonOperator::LessThan:
          return Value::boolean(*a < *b);
        case ComparisonOperator::LessThanOrEqual:
          return Value::boolean(*a <= *b);
        case ComparisonOperator::GreaterThan:
          return Value::boolean(*a > *b);
        case ComparisonOperator::GreaterThanOrEqual:
          return Value::boolean(*a >= *b);
      }
    }
  }
  if (left.is_null() || right.is_null()) return Value::null();
  if (is_nan(left) || is_nan(right)) {
    switch (op) {
      case ComparisonOperator::Equal:
        return Value::boolean(false);
      case ComparisonOperator::NotEqual:
        return Value::boolean(true);
      case ComparisonOperator::LessThan:
      case ComparisonOperator::LessThanOrEqual:
      case ComparisonOperator::GreaterThan:
      case ComparisonOperator::GreaterThanOrEqual:
        return left.is_number() && right.is_number() ? Value::boolean(false) : Value::null();
    }
  }
  switch (op) {
    case ComparisonOperator::Equal:
      return evaluate_equality(left, right);
    case ComparisonOperator::NotEqual: {
      Result<Value> equal = evaluate_equality(left, right);
      if (!equal) return equal;
      const bool* flag = equal->as_boolean();
      return flag == nullptr ? Value::null() : Value::boolean(!*flag);
    }
    case ComparisonOperator::LessThan:
    case ComparisonOperator::LessThanOrEqual:
    case ComparisonOperator::GreaterThan:
    case ComparisonOperator::GreaterThanOrEqual:
      break;
  }
  const std::optional<Ordering> order = partial_compare_values(left, right);
  if (!order) return Value::null();
  switch (op) {
    case ComparisonOperator::LessThan:
      return Value::boolean(*order == Ordering::Less);
    case ComparisonOperator::LessThanOrEqual:
      return Value::boolean(*order != Ordering::Greater);
    case ComparisonOperator::GreaterThan:
      return Value::boolean(*order == Ordering::Greater);
    case ComparisonOperator::GreaterThanOrEqual:
      return Value::boolean(*order != Ordering::Less);
    case ComparisonOperator::Equal:
    case ComparisonOperator::NotEqual:
      break;
  }
  return std::unexpected(QueryError::internal("comparison operator fell through"));
}

}  // namespace tarn
