// Loops over a list's elements: list comprehensions, reduce and the quantifiers.
#include "executor/eval/families.h"

namespace tarn {

Result<Value> evaluate_list_comprehension(ExpressionEvaluator&, const ast::ListComprehension&,
                                          const Frame&) {
  return std::unexpected(not_supported("List comprehension"));
}

Result<Value> evaluate_reduce(ExpressionEvaluator&, const ast::ReduceExpression&, const Frame&) {
  return std::unexpected(not_supported("reduce"));
}

Result<Value> evaluate_quantifier(ExpressionEvaluator&, const ast::QuantifierExpression&,
                                  const Frame&) {
  return std::unexpected(not_supported("Quantifier"));
}

}  // namespace tarn
