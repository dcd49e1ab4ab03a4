// Binary and unary operators: the connectives short-circuit here, where the operands are still
// unevaluated; every other operator evaluates both sides and hands them to the value-level
// operations of predicates/.
#include "ast/expression.h"
#include "executor/evaluator.h"
#include "executor/predicates/comparison.h"
#include "executor/predicates/logic.h"
#include "executor/predicates/unary_sign.h"

namespace tarn {
namespace {

// Evaluates binary and unary operators for the ExpressionEvaluator class. The member functions
// compute operand values by recursing through evaluate, then hand them to the free apply
// functions, which work on values alone. Comparisons are picked out first and the remaining
// operators go through a switch. The member function for binary operators may return after the
// left operand, so the apply step runs only when both values exist.
std::optional<ComparisonOperator> comparison_of(ast::BinaryOperator op) {
  switch (op) {
    case ast::BinaryOperator::Equal: return ComparisonOperator::Equal;
    case ast::BinaryOperator::NotEqual: return ComparisonOperator::NotEqual;
    case ast::BinaryOperator::LessThan: return ComparisonOperator::LessThan;
    case ast::BinaryOperator::LessThanOrEqual: return ComparisonOperator::LessThanOrEqual;
    case ast::BinaryOperator::GreaterThan: return ComparisonOperator::GreaterThan;
    case ast::BinaryOperator::GreaterThanOrEqual: return ComparisonOperator::GreaterThanOrEqual;
    default: return std::nullopt;
  }
}

}  // namespace

// Expects both operands to be evaluated, so it does no short-circuiting of its own and needs no
// frame. The cache is used by the regex match alone.
Result<Value> apply_binary_operator(ast::BinaryOperator op, const Value& left, const Value& right,
                                    RegexCache& regex_cache) {
  if (auto comparison = comparison_of(op)) return evaluate_comparison(*comparison, left, right);
  switch (op) {
    case ast::BinaryOperator::And: return and_values(left, right);
    case ast::BinaryOperator::Or: return or_values(left, right);
    case ast::BinaryOperator::Xor: return xor_values(left, right);
    case ast::BinaryOperator::RegexMatch: return evaluate_regex_match(left, right, regex_cache);
    // Operators without a case end here after their operands were evaluated: 1 + 2 yields
    // "Arithmetic is not supported yet", but an operand that fails reports its own error first.
    default:
      // Arithmetic joins the evaluator in its own file.
      return std::unexpected(not_supported("Arithmetic"));
  }
}

Result<Value> ExpressionEvaluator::evaluate_binary(const ast::BinaryOp& binary,
                                                   const Frame& frame) {
  auto left = evaluate(*binary.left, frame);
  if (!left) return left;
  if (binary.op == ast::BinaryOperator::And) {
    // A decided result returns before the right side is evaluated, so errors there stay unseen:
    // false AND x needs no x. An empty optional falls through to the full evaluation.
    if (std::optional<Value> decided = and_decided_by_left(*left)) return std::move(*decided);
  } else if (binary.op == ast::BinaryOperator::Or) {
    if (std::optional<Value> decided = or_decided_by_left(*left)) return std::move(*decided);
  }
  auto right = evaluate(*binary.right, frame);
  if (!right) return right;
  // Passes the evaluator's own cache, so later evaluations through the same evaluator can reuse
  // it.
  return apply_binary_operator(binary.op, *left, *right, regex_cache_);
}

Result<Value> apply_unary_operator(ast::UnaryOperator op, Value operand) {
  switch (op) {
    case ast::UnaryOperator::Not: return not_value(operand);
    case ast::UnaryOperator::Negate: return negate_value(std::move(operand));
    case ast::UnaryOperator::Positive: return unary_plus_value(std::move(operand));
  }
  // Reached only for an operator value outside the three cases above.
  return std::unexpected(QueryError(QueryErrorKind::InternalError, "unknown unary operator"));
}

// The operand is moved into the apply step, since this local result is not used again.
Result<Value> ExpressionEvaluator::evaluate_unary(const ast::UnaryOp& unary, const Frame& frame) {
  auto operand = evaluate(*unary.operand, frame);
  if (!operand) return operand;
  return apply_unary_operator(unary.op, std::move(*operand));
}

}  // namespace tarn
