// Defaults for the temporal cases of arithmetic and access: no answer, so the non-temporal rules
// decide. The temporal values' code replaces this file with its own definitions.
#include "executor/predicates/temporal_operations.h"

namespace tarn {

std::optional<Result<Value>> temporal_arithmetic(ArithmeticOperator, const Value&, const Value&) {
  return std::nullopt;
}

std::optional<Result<Value>> temporal_component(const Value&, std::string_view) {
  return std::nullopt;
}

}  // namespace tarn
