// CASE expressions.
#include "executor/eval/families.h"

namespace tarn {

Result<Value> evaluate_case(ExpressionEvaluator&, const ast::CaseExpression&, const Frame&) {
  return std::unexpected(not_supported("CASE"));
}

}  // namespace tarn
