// The quantifier fold.
#include "executor/predicates/quantifier.h"

namespace tarn {

void QuantifierTally::count(const Value& condition) {
  if (condition.is_null()) {
    ++null_count_;
  } else if (value_is_truthy(condition)) {
    ++true_count_;
  } else {
    ++false_count_;
  }
}

// With nothing counted, all and none give true, any and single give false.
Value QuantifierTally::result(Quantifier kind) const {
  const bool some_null = null_count_ > 0;
  switch (kind) {
    case Quantifier::All:
      if (false_count_ > 0) return Value::boolean(false);
      return some_null ? Value::null() : Value::boolean(true);
    case Quantifier::Any:
      if (true_count_ > 0) return Value::boolean(true);
      return some_null ? Value::null() : Value::boolean(false);
    case Quantifier::None:
      if (true_count_ > 0) return Value::boolean(false);
      return some_null ? Value::null() : Value::boolean(true);
    case Quantifier::Single:
      // More trues cannot undo this, so it is tested before the nulls: true, true, null gives
      // false, whereas true, null stays null because the null might have been a second true.
      if (true_count_ > 1) return Value::boolean(false);
      if (some_null) return Value::null();
      return Value::boolean(true_count_ == 1);
  }
  // Reached only if `kind` holds none of the four enumerators.
  return Value::null();
}

}  // namespace tarn
