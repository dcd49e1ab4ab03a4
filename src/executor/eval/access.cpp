// Names and the parts of values: parameters, variables, property and index access, slices.
#include "executor/eval/families.h"
#include "executor/runtime.h"

namespace tarn {

Result<Value> evaluate_parameter(ExpressionEvaluator& evaluator, const ast::Parameter& parameter,
                                 const Frame&) {
  if (const Value* value = evaluator.runtime().parameter(parameter.name)) return *value;
  return std::unexpected(
      QueryError(QueryErrorKind::VariableNotFound, "parameter $" + parameter.name));
}

Result<Value> evaluate_variable(ExpressionEvaluator&, const ast::Variable& variable,
                                const Frame& frame) {
  if (const Value* value = frame.variable(variable.name)) return *value;
  return std::unexpected(QueryError(QueryErrorKind::VariableNotFound, variable.name));
}

Result<Value> evaluate_property_access(ExpressionEvaluator&, const ast::PropertyAccess&,
                                       const Frame&) {
  return std::unexpected(not_supported("Property access"));
}

Result<Value> evaluate_index_access(ExpressionEvaluator&, const ast::IndexAccess&, const Frame&) {
  return std::unexpected(not_supported("Index access"));
}

Result<Value> evaluate_list_slice(ExpressionEvaluator&, const ast::ListSlice&, const Frame&) {
  return std::unexpected(not_supported("List slicing"));
}

}  // namespace tarn
