// Brackets and constants as the recognisers read them.
#include "executor/plan/plain_form.h"

#include <limits>

#include "ast/expression.h"
#include "executor/eval/families.h"
#include "executor/runtime/runtime.h"

namespace tarn {

const ast::Expression& without_brackets(const ast::Expression& expression) {
  const ast::Expression* inner = &expression;
  for (int level = 0; level < kMaxPlainBrackets; ++level) {
    const auto* brackets = inner->as<ast::Parenthesized>();
    if (brackets == nullptr) break;
    inner = &*brackets->inner;
  }
  return *inner;
}

void collect_conjuncts(const ast::Expression& expression,
                       std::vector<const ast::Expression*>& out) {
  if (const auto* inner = expression.as<ast::Parenthesized>()) {
    collect_conjuncts(*inner->inner, out);
    return;
  }
  if (const auto* op = expression.as<ast::BinaryOp>(); op && op->op == ast::BinaryOperator::And) {
    collect_conjuncts(*op->left, out);
    collect_conjuncts(*op->right, out);
    return;
  }
  out.push_back(&expression);
}

std::optional<Value> negated_exactly(const Value& value) {
  if (const std::int64_t* integer = value.as_integer()) {
    if (*integer == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return Value::integer(-*integer);
  }
  if (const double* floating = value.as_float()) return Value::floating(-*floating);
  return std::nullopt;
}

std::optional<Value> statement_constant(const StatementRuntime& runtime,
                                        const ast::Expression& expression) {
  const ast::Expression& plain = without_brackets(expression);
  if (const auto* literal = plain.as<ast::Literal>()) {
    Result<Value> value = evaluate_literal(*literal);  // a literal never fails
    if (!value) return std::nullopt;
    return std::move(*value);
  }
  if (const auto* parameter = plain.as<ast::Parameter>()) {
    const Value* value = runtime.parameter(parameter->name);
    if (value == nullptr) return std::nullopt;
    return *value;
  }
  if (const auto* unary = plain.as<ast::UnaryOp>();
      unary != nullptr && unary->op == ast::UnaryOperator::Negate) {
    // One level only: `- -5` is left to the general road.
    const ast::Expression& operand = without_brackets(*unary->operand);
    if (operand.kind() != ast::ExpressionKind::Literal &&
        operand.kind() != ast::ExpressionKind::Parameter) {
      return std::nullopt;
    }
    const std::optional<Value> value = statement_constant(runtime, operand);
    if (!value) return std::nullopt;
    return negated_exactly(*value);
  }
  return std::nullopt;
}

std::optional<Value> scalar_constant(const StatementRuntime& runtime,
                                     const ast::Expression& expression) {
  std::optional<Value> value = statement_constant(runtime, expression);
  if (!value) return std::nullopt;
  if (value->is_null() || value->as_integer() != nullptr || value->as_float() != nullptr ||
      value->as_boolean() != nullptr || value->as_string() != nullptr) {
    return value;
  }
  return std::nullopt;
}

}  // namespace tarn
