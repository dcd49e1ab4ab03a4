// Sorting the constant once, and the general path for what the stored bytes cannot say.
#include "executor/compiled/stored_comparison.h"

#include <limits>
#include <utility>

namespace tarn {

StoredComparison::StoredComparison(ComparisonOperator op, Value constant, bool constant_first)
    : op_(op),
      flipped_(constant_first ? mirrored(op) : op),
      constant_first_(constant_first),
      kind_(Constant::Other),
      constant_(std::move(constant)) {
  if (constant_.is_null()) {
    kind_ = Constant::Null;
  } else if (const std::int64_t* integer = constant_.as_integer()) {
    kind_ = Constant::Integer;
    integer_ = *integer;
  } else if (const double* floating = constant_.as_float()) {
    kind_ = std::isnan(*floating) ? Constant::NaN : Constant::Float;
    floating_ = *floating;
  } else if (const bool* boolean = constant_.as_boolean()) {
    kind_ = Constant::Boolean;
    boolean_ = *boolean;
  } else if (constant_.as_string() != nullptr) {
    kind_ = Constant::Text;
  }
}

Result<Value> StoredComparison::evaluate(const Value& property) const {
  return constant_first_ ? evaluate_comparison(op_, constant_, property)
                         : evaluate_comparison(op_, property, constant_);
}

bool StoredComparison::integer_changes(std::vector<std::int64_t>& changes) const {
  if (kind_ == Constant::Float) return false;
  if (kind_ == Constant::Integer) {
    changes.push_back(integer_);
    if (integer_ != std::numeric_limits<std::int64_t>::max()) changes.push_back(integer_ + 1);
  }
  // Any other constant answers every Integer alike.
  return true;
}

Result<bool> StoredComparison::holds(const StoredProperty* property) const {
  // Only a boxed value is undecided; it is compared in place, not copied.
  return passes_where(compare(property), [&] { return evaluate(property->boxed()); });
}

}  // namespace tarn
