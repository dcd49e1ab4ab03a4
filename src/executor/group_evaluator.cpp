// An item evaluated over the rows of a group: aggregates accumulate over every row, the
// expressions around them are evaluated here with their own visible rules, and everything
// without an aggregate is evaluated on the group's first row.
#include <algorithm>

#include "ast/statement.h"
#include "executor/aggregation.h"
#include "executor/eval/comprehensions.h"
#include "executor/functions/aggregate.h"
#include "executor/predicates/list_concatenation.h"
#include "executor/projection.h"
#include "executor/runtime.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Booleans, numbers and texts survive; every other value becomes null, as it does when an
// operator over aggregated operands is rebuilt from literals.
Value literal_value_of(const Value& value) {
  // In `collect(a) = collect(b)` both operands are lists, so both enter the operator as null.
  if (value.as_boolean() || value.as_integer() || value.as_float() || value.as_string()) {
    return value;
  }
  return Value();
}

}  // namespace

GroupEvaluator::GroupEvaluator(StatementRuntime& runtime)
    : evaluator_(runtime.evaluator()), base_(runtime.scope()) {}

// Gives null for a group without rows. Otherwise the whole expression goes to the ordinary
// evaluator, with the first row laid over the outer scope.
Result<Value> GroupEvaluator::on_first_row(const ast::Expression& expression,
                                           const GroupView& group) {
  const Row* first = group.first();
  if (first == nullptr) return Value();
  const Frame frame(base_, *first);
  return evaluator_.evaluate(expression, frame);
}

Result<Value> GroupEvaluator::aggregate_call(const ast::FunctionCall& call,
                                             const GroupView& group) {
  std::vector<Value> extra;
  // Arguments after the first are evaluated once, before any row and on the outer scope alone, so
  // they cannot read the variables of the group's rows.
  for (std::size_t i = 1; i < call.arguments.size(); ++i) {
    auto value = evaluator_.evaluate(call.arguments[i], base_);
    if (!value) return value;
    extra.push_back(std::move(*value));
  }
  auto accumulator = create_accumulator(ast::function_full_name(call), call.distinct, extra);
  if (!accumulator) return std::unexpected(std::move(accumulator.error()));
  // Members are indexes into `group.rows`, taken in their stored order; the first row whose
  // argument or adding fails ends the call with that error.
  for (std::uint32_t member : group.members) {
    // Without an argument each row adds the integer 1, so three rows add three ones.
    if (call.arguments.empty()) {
      auto added = accumulator->add(Value::integer(1));
      if (!added) return std::unexpected(std::move(added.error()));
      continue;
    }
    const Frame frame(base_, group.rows[member]);
    auto value = evaluator_.evaluate(call.arguments[0], frame);
    if (!value) return value;
    auto added = accumulator->add(std::move(*value));
    if (!added) return std::unexpected(std::move(added.error()));
  }
  // Also reached by a group without members: the result is then what the accumulator gives with
  // nothing added.
  return std::move(*accumulator).finish();
}

// Evaluates the list of a comprehension or quantifier over the group: null, or its elements.
Result<Value> GroupEvaluator::element_loop(const ast::Expression& list_expression,
                                           const GroupView& group, std::string_view what,
                                           std::vector<Value>& elements, bool& is_null) {
  // Goes through evaluate() of this class, so the list may itself hold aggregates, as in `[x IN
  // collect(n.age) | x + 1]`.
  auto list = evaluate(list_expression, group);
  if (!list) return list;
  // Callers must look at the returned error and at `is_null` before they use `elements`, which is
  // filled in neither case. The Value returned on success is a placeholder null.
  is_null = list->is_null();
  if (is_null) return Value();
  const std::vector<Value>* items = list->as_list();
  if (items == nullptr) {
    return std::unexpected(QueryError(
        QueryErrorKind::TypeMismatch,
        "Expected list in " + std::string(what) + ", got " + std::string(type_name(*list))));
  }
  // Copied because `items` points into the local `list`, which ends with this call.
  elements = *items;
  return Value();
}

Result<Value> GroupEvaluator::evaluate(const ast::Expression& expression, const GroupView& group) {
  using ast::ExpressionKind;
  // Walks down only as far as aggregates reach. In `sum(n.x) + 1` the operator is applied here,
  // the sum runs over the group and the literal needs no row.
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
      // Needs no row, so it keeps its value for an empty group: `count(*) + 1` is 1 there, not
      // null.
      return evaluator_.evaluate(expression, base_);
    case ExpressionKind::CountAll:
      return Value::integer(static_cast<std::int64_t>(group.members.size()));
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      if (is_aggregate_function(call.name)) return aggregate_call(call, group);
      const bool has_aggregate = std::any_of(
          call.arguments.begin(), call.arguments.end(),
          [](const ast::Expression& argument) { return is_aggregate_expression(argument); });
      // With no aggregate among its arguments the call is evaluated in one piece on the first row.
      // With one, each argument goes its own way: in `coalesce(sum(n.x), n.y)` the sum reads all
      // rows and `n.y` the first.
      if (!has_aggregate) return on_first_row(expression, group);
      std::vector<Value> arguments;
      for (const ast::Expression& argument : call.arguments) {
        auto value = evaluate(argument, group);
        if (!value) return value;
        arguments.push_back(std::move(*value));
      }
      // The bare name: `date.truncate('day', max(d))` calls the function named "truncate".
      return evaluator_.call_lowered(unicode_lower(call.name), arguments);
    }
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      // Both sides are evaluated before the operator sees either, so AND and OR do not
      // short-circuit here: an error on the right comes out even when the left alone would decide.
      auto left = evaluate(*binary.left, group);
      if (!left) return left;
      auto right = evaluate(*binary.right, group);
      if (!right) return right;
      // Lists join here, a null operand included; other values enter the operator as literals.
      if (binary.op == ast::BinaryOperator::Add && joins_lists(*left, *right)) {
        return concatenate_lists(*left, *right);
      }
      return apply_binary_operator(binary.op, literal_value_of(*left), literal_value_of(*right),
                                   evaluator_.regex_cache());
    }
    case ExpressionKind::UnaryOp: {
      const auto& unary = *expression.as<ast::UnaryOp>();
      auto operand = evaluate(*unary.operand, group);
      if (!operand) return operand;
      return apply_unary_operator(unary.op, literal_value_of(*operand));
    }
    case ExpressionKind::List: {
      const auto& items = expression.as<ast::ListLiteral>()->items;
      if (!std::any_of(items.begin(), items.end(),
                       [](const ast::Expression& e) { return is_aggregate_expression(e); })) {
        return on_first_row(expression, group);
      }
      // Over three rows `[count(*), n.name]` gives 3 and the first row's name. Items keep their
      // full values: literal_value_of() is for operands only.
      std::vector<Value> values;
      for (const ast::Expression& item : items) {
        auto value = evaluate(item, group);
        if (!value) return value;
        values.push_back(std::move(*value));
      }
      return Value::list(std::move(values));
    }
    case ExpressionKind::Map: {
      const ast::ExpressionMap& entries = expression.as<ast::MapLiteral>()->entries;
      if (!std::any_of(entries.values().begin(), entries.values().end(),
                       [](const ast::Expression& e) { return is_aggregate_expression(e); })) {
        return on_first_row(expression, group);
      }
      ValueMap map;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        auto value = evaluate(entries.values()[i], group);
        if (!value) return value;
        // Keys and values are parallel arrays, matched by index; were a key to come twice, the
        // later value would stay.
        map.insert_or_assign(entries.keys()[i], std::move(*value));
      }
      return Value::map(std::move(map));
    }
    case ExpressionKind::ListComprehension: {
      const auto& comprehension = *expression.as<ast::ListComprehension>();
      std::vector<Value> elements;
      bool is_null = false;
      auto listed = element_loop(*comprehension.list, group, "comprehension", elements, is_null);
      // One return serves both ends: an error passes through, and a null list makes the whole
      // comprehension null.
      if (!listed || is_null) return listed;
      // The body runs for each element on the outer scope, not on a row of the group, so only the
      // list part reads the grouped rows.
      return comprehend(evaluator_, comprehension, elements, base_);
    }
    case ExpressionKind::Quantifier: {
      const auto& quantifier = *expression.as<ast::QuantifierExpression>();
      std::vector<Value> elements;
      bool is_null = false;
      auto listed = element_loop(*quantifier.list, group, "quantifier", elements, is_null);
      if (!listed || is_null) return listed;
      return fold_quantifier(evaluator_, quantifier, elements, base_, QuantifierFold::FirstDecides);
    }
    default: {
      if (group.first() != nullptr) return on_first_row(expression, group);
      // An empty group has no row to read. What can be evaluated without one keeps its value, and
      // an error, such as from a variable only a row would bind, becomes null instead of failing
      // the query.
      auto value = evaluator_.evaluate(expression, base_);
      return value ? std::move(*value) : Value();
    }
  }
}

}  // namespace tarn
