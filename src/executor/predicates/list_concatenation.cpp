// List concatenation.
#include "executor/predicates/list_concatenation.h"

#include <vector>

#include "executor/functions/size_limits.h"

namespace tarn {

bool joins_lists(const Value& left, const Value& right) {
  return left.as_list() != nullptr || right.as_list() != nullptr;
}

// There is no null rule here: a null beside a list becomes an element, so a caller that wants null
// must decide that first. With neither operand a list this would build a two-element list, hence
// the precondition.
Result<Value> concatenate_lists(const Value& left, const Value& right) {
  const std::vector<Value>* left_list = left.as_list();
  const std::vector<Value>* right_list = right.as_list();
  // A non-list operand counts as one element: [1, 2] + 3 gives 2 + 1 = 3, the number used for both
  // the limit check and the reservation.
  const std::size_t size = (left_list != nullptr ? left_list->size() : 1) +
                           (right_list != nullptr ? right_list->size() : 1);
  if (auto fits = check_joined_list_elements(size); !fits) return std::unexpected(fits.error());
  std::vector<Value> joined;
  joined.reserve(size);
  if (left_list != nullptr) {
    joined.insert(joined.end(), left_list->begin(), left_list->end());
  } else {
    joined.push_back(left);
  }
  if (right_list != nullptr) {
    joined.insert(joined.end(), right_list->begin(), right_list->end());
  } else {
    joined.push_back(right);
  }
  return Value::list(std::move(joined));
}

}  // namespace tarn
