// Expressions that match patterns or run a query: EXISTS, pattern comprehensions and pattern
// predicates. They reach the matcher and the subquery runner through the runtime
// (runtime.match_pattern, runtime.run_subquery).
#include "executor/eval/families.h"
#include "executor/runtime.h"

namespace tarn {

Result<Value> evaluate_exists_subquery(ExpressionEvaluator&, const ast::ExistsSubquery&,
                                       const Frame&) {
  return std::unexpected(not_supported("EXISTS"));
}

Result<Value> evaluate_pattern_comprehension(ExpressionEvaluator&, const ast::PatternComprehension&,
                                             const Frame&) {
  return std::unexpected(not_supported("Pattern comprehension"));
}

Result<Value> evaluate_pattern_predicate(ExpressionEvaluator&, const ast::PatternPredicate&,
                                         const Frame&) {
  return std::unexpected(not_supported("Pattern predicate"));
}

}  // namespace tarn
