// The aggregate test: which projection items aggregate.
#include "ast/statement.h"
#include "base/stack_headroom.h"
#include "executor/functions/registry.h"
#include "executor/project/aggregate_operands.h"
#include "executor/project/projection.h"

namespace tarn {
namespace {

bool holds_aggregate(const ast::Expression& expression) {
  // On a stack about to run out the item counts as plain: the evaluator's own guard then ends
  // it with the orderly "too deep" error.
  if (stack_nearly_exhausted()) return false;
  if (expression.kind() == ast::ExpressionKind::CountAll) return true;
  if (const auto* call = expression.as<ast::FunctionCall>();
      call != nullptr && is_aggregate_function(ast::function_full_name(*call))) {
    return true;
  }
  return !visit_searched_operands(
      expression, [](const ast::Expression& operand) { return !holds_aggregate(operand); });
}

}  // namespace

bool is_aggregate_expression(const ast::Expression& expression) {
  return holds_aggregate(expression);
}

}  // namespace tarn
