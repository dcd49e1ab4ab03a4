// Names and the parts of values: parameters, variables, property and index access, slices.
#include <string>

#include "executor/eval/families.h"
#include "executor/predicates/access.h"
#include "executor/runtime/runtime.h"

namespace tarn {

// Evaluates expressions that name a value or take part of one. Parameters come from the
// statement's runtime and variables from the frame; a name with no binding gives a
// VariableNotFound error, not null. Property, index and slice forms evaluate their operands
// through the evaluator, return the first error unchanged, and leave the rules for the values
// themselves to the shared access helpers.
std::string projected_column_name(std::string_view variable, std::string_view key) {
  std::string name(variable);
  name += '.';
  name += key;
  return name;
}

// Shares its error kind with an unbound variable; only the `parameter $` prefix in the detail
// tells the two apart.
QueryError unbound_parameter(std::string_view name) {
  std::string detail = "parameter $";
  detail += name;
  return QueryError(QueryErrorKind::VariableNotFound, std::move(detail));
}

QueryError unbound_variable(std::string_view name) {
  return QueryError(QueryErrorKind::VariableNotFound, std::string(name));
}

Result<Value> evaluate_parameter(ExpressionEvaluator& evaluator, const ast::Parameter& parameter,
                                 const Frame&) {
  if (const Value* value = evaluator.runtime().parameter(parameter.name)) return *value;
  return std::unexpected(unbound_parameter(parameter.name));
}

Result<Value> evaluate_variable(ExpressionEvaluator&, const ast::Variable& variable,
                                const Frame& frame) {
  if (const Value* value = frame.variable(variable.name)) return *value;
  return std::unexpected(unbound_variable(variable.name));
}

Result<Value> evaluate_property_access(ExpressionEvaluator& evaluator,
                                       const ast::PropertyAccess& access, const Frame& frame) {
  // For `n.age` the frame is first asked for a column held under that dotted name. When it has
  // one, the answer comes before `n` is evaluated, so the access works even where `n` itself is
  // not bound, and the deletion checks below don't apply.
  if (const ast::Variable* variable = access.object->as<ast::Variable>()) {
    if (const Value* column = frame.dotted_variable(variable->name, access.key)) return *column;
  }
  auto object = evaluator.evaluate(*access.object, frame);
  if (!object) return object;
  const StatementRuntime& runtime = evaluator.runtime();
  // The deletion checks need the evaluated object, since the id comes from its value. They must
  // precede the property read, which would otherwise answer from the value of an entity the query
  // has deleted.
  if (const NodeValue* node = object->as_node();
      node != nullptr && runtime.is_node_deleted(node->id)) {
    return std::unexpected(QueryError::node_not_found(node->id));
  }
  if (const RelationshipValue* relationship = object->as_relationship();
      relationship != nullptr && runtime.is_relationship_deleted(relationship->id)) {
    return std::unexpected(QueryError::relationship_not_found(relationship->id));
  }
  return property_value(*object, access.key);
}

// Unlike the dot form, the bracket form reads the row's copy without asking whether the query
// deleted the entity.
Result<Value> evaluate_index_access(ExpressionEvaluator& evaluator, const ast::IndexAccess& access,
                                    const Frame& frame) {
  auto object = evaluator.evaluate(*access.object, frame);
  if (!object) return object;
  auto index = evaluator.evaluate(*access.index, frame);
  if (!index) return index;
  return index_value(*object, *index);
}

// The object is checked before either bound is evaluated, and a null start ends the slice
// before the end bound is evaluated.
Result<Value> evaluate_list_slice(ExpressionEvaluator& evaluator, const ast::ListSlice& slice,
                                  const Frame& frame) {
  auto object = evaluator.evaluate(*slice.object, frame);
  if (!object) return object;
  // Two layers: an error ends the evaluation, while an empty optional makes the whole slice null.
  auto length = slice_length(*object);
  if (!length) return std::unexpected(std::move(length.error()));
  if (!*length) return Value::null();
  // The defaults for omitted bounds: over five elements, `[2..]` ends with positions 2 and 5, and
  // `[..3]` with 0 and 3.
  std::size_t positions[2] = {0, **length};
  const std::optional<ast::Box<ast::Expression>>* bounds[2] = {&slice.start, &slice.end};
  // Start goes first, so its error or null wins over anything the end bound would give.
  for (int which = 0; which < 2; ++which) {
    if (!bounds[which]->has_value()) continue;
    auto bound = evaluator.evaluate(***bounds[which], frame);
    if (!bound) return bound;
    auto position =
        slice_position(which == 0 ? SliceBound::Start : SliceBound::End, *bound, **length);
    if (!position) return std::unexpected(std::move(position.error()));
    if (!*position) return Value::null();
    positions[which] = **position;
  }
  return slice_between(*object, positions[0], positions[1]);
}

}  // namespace tarn
