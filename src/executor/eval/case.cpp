// CASE in its two forms. The simple form matches by structural equality, not by `=`: null
// matches null and 1 matches 1.0, NaN matches nothing. The searched form takes the first
// truthy condition. Nothing after the chosen branch is evaluated.
#include "executor/eval/families.h"

namespace tarn {

Result<Value> evaluate_case(ExpressionEvaluator& evaluator, const ast::CaseExpression& expression,
                            const Frame& frame) {
  std::optional<Value> operand;
  if (expression.operand) {
    auto value = evaluator.evaluate(**expression.operand, frame);
    if (!value) return value;
    operand = std::move(*value);
  }
  for (const ast::CaseAlternative& alternative : expression.alternatives) {
    auto when = evaluator.evaluate(*alternative.when, frame);
    if (!when) return when;
    const bool taken = operand ? value_equals(*operand, *when) : is_truthy(*when);
    if (taken) return evaluator.evaluate(*alternative.then, frame);
  }
  if (expression.default_value) return evaluator.evaluate(**expression.default_value, frame);
  return Value::null();
}

}  // namespace tarn
