// Operators and predicates: the connectives short-circuit here, where the operands are still
// unevaluated; every other operator evaluates its operands and hands them to the value-level
// operations of predicates/.
#include "executor/eval/families.h"
#include "executor/predicates/arithmetic.h"
#include "executor/predicates/comparison.h"
#include "executor/predicates/label_check.h"
#include "executor/predicates/logic.h"
#include "executor/predicates/membership.h"
#include "executor/predicates/string_predicates.h"
#include "executor/predicates/unary_sign.h"
#include "executor/runtime/runtime.h"

namespace tarn {

// Applies operators and predicates in two layers. The evaluate functions take syntax nodes, obtain
// operand values through the evaluator and pass on the first error unchanged; the apply functions
// take finished values and choose the operation for the operator. Binary operators are sorted into
// comparisons first, then connectives, regex matching and arithmetic. The regex cache belongs to
// the evaluator and is handed down by reference, so it outlives a single call.
std::optional<ComparisonOperator> comparison_operator(ast::BinaryOperator op) {
  switch (op) {
    case ast::BinaryOperator::Equal:
      return ComparisonOperator::Equal;
    case ast::BinaryOperator::NotEqual:
      return ComparisonOperator::NotEqual;
    case ast::BinaryOperator::LessThan:
      return ComparisonOperator::LessThan;
    case ast::BinaryOperator::LessThanOrEqual:
      return ComparisonOperator::LessThanOrEqual;
    case ast::BinaryOperator::GreaterThan:
      return ComparisonOperator::GreaterThan;
    case ast::BinaryOperator::GreaterThanOrEqual:
      return ComparisonOperator::GreaterThanOrEqual;
    default:
      return std::nullopt;
  }
}

Result<Value> apply_binary_operator(ast::BinaryOperator op, const Value& left, const Value& right,
                                    RegexCache& regex_cache) {
  // Comparisons are settled before the switch, which therefore has no cases for them. For 1 < 2,
  // comparison_operator gives LessThan and the function returns here; for 1 + 2 it gives nullopt
  // and the switch picks Add.
  if (auto comparison = comparison_operator(op))
    return evaluate_comparison(*comparison, left, right);
  switch (op) {
    case ast::BinaryOperator::And:
      // Takes both operands already evaluated, so it has to cover every combination.
      // evaluate_binary arrives here for AND only when the left value did not decide the result.
      return and_values(left, right);
    case ast::BinaryOperator::Or:
      return or_values(left, right);
    case ast::BinaryOperator::Xor:
      return xor_values(left, right);
    case ast::BinaryOperator::RegexMatch:
      return evaluate_regex_match(left, right, regex_cache);
    case ast::BinaryOperator::Add:
      return apply_arithmetic(ArithmeticOperator::Add, left, right);
    case ast::BinaryOperator::Subtract:
      return apply_arithmetic(ArithmeticOperator::Subtract, left, right);
    case ast::BinaryOperator::Multiply:
      return apply_arithmetic(ArithmeticOperator::Multiply, left, right);
    case ast::BinaryOperator::Divide:
      return apply_arithmetic(ArithmeticOperator::Divide, left, right);
    case ast::BinaryOperator::Modulo:
      return apply_arithmetic(ArithmeticOperator::Modulo, left, right);
    case ast::BinaryOperator::Power:
      return apply_arithmetic(ArithmeticOperator::Power, left, right);
    default:
      return std::unexpected(QueryError::internal("unknown binary operator"));
  }
}

// Evaluates the left side, lets AND and OR finish early, and only then touches the right side.
// That order is visible to queries: an error on the right is never raised once the left has
// decided.
Result<Value> evaluate_binary(ExpressionEvaluator& evaluator, const ast::BinaryOp& binary,
                              const Frame& frame) {
  auto left = evaluator.evaluate(*binary.left, frame);
  if (!left) return left;
  if (binary.op == ast::BinaryOperator::And) {
    // An empty optional means the right side is still needed. In three-valued logic false AND x is
    // false whatever x is, but null AND x depends on x: null for true, false for false.
    if (std::optional<Value> decided = and_decided_by_left(*left)) return std::move(*decided);
  } else if (binary.op == ast::BinaryOperator::Or) {
    if (std::optional<Value> decided = or_decided_by_left(*left)) return std::move(*decided);
  }
  // XOR has no early exit above, because its result depends on both sides whatever the left one
  // is.
  auto right = evaluator.evaluate(*binary.right, frame);
  if (!right) return right;
  return apply_binary_operator(binary.op, *left, *right, evaluator.regex_cache());
}

Result<Value> apply_unary_operator(ast::UnaryOperator op, Value operand) {
  switch (op) {
    case ast::UnaryOperator::Not:
      return not_value(operand);
    case ast::UnaryOperator::Negate:
      return negate_value(std::move(operand));
    case ast::UnaryOperator::Positive:
      return unary_plus_value(std::move(operand));
  }
  // The switch has no default, which lets compilers warn when an enumerator is added without a
  // case; this return covers a value outside the three cases.
  return std::unexpected(QueryError(QueryErrorKind::InternalError, "unknown unary operator"));
}

Result<Value> evaluate_unary(ExpressionEvaluator& evaluator, const ast::UnaryOp& unary,
                             const Frame& frame) {
  auto operand = evaluator.evaluate(*unary.operand, frame);
  if (!operand) return operand;
  return apply_unary_operator(unary.op, std::move(*operand));
}

Value apply_string_operator(ast::StringOperator op, const Value& left, const Value& right) {
  // Contains is the starting choice, so an operator that is neither StartsWith nor EndsWith is run
  // as Contains. A new string operator needs its own line here.
  StringPredicate predicate = StringPredicate::Contains;
  if (op == ast::StringOperator::StartsWith) predicate = StringPredicate::StartsWith;
  if (op == ast::StringOperator::EndsWith) predicate = StringPredicate::EndsWith;
  // The enum argument selects the value-level overload from predicates/, not the function below of
  // the same name, which takes an evaluator first.
  return evaluate_string_predicate(predicate, left, right);
}

Result<Value> evaluate_string_predicate(ExpressionEvaluator& evaluator,
                                        const ast::StringPredicate& predicate, const Frame& frame) {
  auto left = evaluator.evaluate(*predicate.left, frame);
  if (!left) return left;
  auto right = evaluator.evaluate(*predicate.right, frame);
  if (!right) return right;
  return apply_string_operator(predicate.op, *left, *right);
}

// The element is evaluated before the list, so its error wins when both would fail. The list is
// evaluated even when the element is null, leaving the null rules to evaluate_in.
Result<Value> evaluate_in_predicate(ExpressionEvaluator& evaluator,
                                    const ast::InPredicate& predicate, const Frame& frame) {
  auto element = evaluator.evaluate(*predicate.element, frame);
  if (!element) return element;
  auto collection = evaluator.evaluate(*predicate.list, frame);
  if (!collection) return collection;
  return evaluate_in(*element, *collection);
}

// A failing operand stays an error and is not treated as null. The is_null flag tells the
// value-level overload which form of the test was written.
Result<Value> evaluate_null_predicate(ExpressionEvaluator& evaluator,
                                      const ast::NullPredicate& predicate, const Frame& frame) {
  auto operand = evaluator.evaluate(*predicate.operand, frame);
  if (!operand) return operand;
  return evaluate_null_predicate(*operand, predicate.is_null);
}

Result<Value> evaluate_label_check(ExpressionEvaluator& evaluator, const ast::LabelCheck& check,
                                   const Frame& frame) {
  auto value = evaluator.evaluate(*check.object, frame);
  if (!value) return value;
  // A value can still hold a node or relationship that the statement has since deleted, so its id
  // is checked before its labels are read. Values of other types pass both checks and go on to
  // evaluate_label_check.
  const StatementRuntime& runtime = evaluator.runtime();
  if (const NodeValue* node = value->as_node();
      node != nullptr && runtime.is_node_deleted(node->id)) {
    return std::unexpected(QueryError::node_not_found(node->id));
  }
  if (const RelationshipValue* relationship = value->as_relationship();
      relationship != nullptr && runtime.is_relationship_deleted(relationship->id)) {
    return std::unexpected(QueryError::relationship_not_found(relationship->id));
  }
  return evaluate_label_check(*value, check.labels);
}

}  // namespace tarn
