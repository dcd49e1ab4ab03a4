// An item evaluated over the rows of a group: its parts first (aggregates accumulate over
// every row), then the item by the evaluator over the group's first row, each part's node
// bound to its value.
#include "ast/statement.h"
#include "executor/eval/comprehensions.h"
#include "executor/functions/aggregate.h"
#include "executor/predicates/list_concatenation.h"
#include "executor/project/aggregation.h"
#include "executor/runtime/runtime.h"

namespace tarn {

GroupEvaluator::GroupEvaluator(StatementRuntime& runtime)
    : evaluator_(runtime.evaluator()), base_(runtime.scope()) {}

// The source is kept by address, so it must outlive the calls to evaluate. With one set,
// part_value asks it for counts and aggregate calls and leaves the group's members unread, which
// lets GroupStream pass a group with no rows.
GroupEvaluator::GroupEvaluator(StatementRuntime& runtime, AggregateSource& source)
    : evaluator_(runtime.evaluator()), base_(runtime.scope()), source_(&source) {}

// Feeds the first argument's value over each member to a new accumulator and stops at the first
// error.
Result<Value> GroupEvaluator::aggregate_call(const ast::FunctionCall& call,
                                             const GroupView& group) {
  std::vector<Value> extra;
  // Arguments after the first are evaluated once, against the scope with no row bound, and before
  // the accumulator exists because its creation takes their values. An error in one is reported
  // even for a group with no members.
  for (std::size_t i = 1; i < call.arguments.size(); ++i) {
    auto value = evaluator_.evaluate(call.arguments[i], base_);
    if (!value) return value;
    extra.push_back(std::move(*value));
  }
  auto accumulator = create_accumulator(ast::function_full_name(call), call.distinct, extra);
  if (!accumulator) return std::unexpected(std::move(accumulator.error()));
  for (std::uint32_t member : group.members) {
    // A call without arguments has no operand to evaluate, so it adds 1 per member: three members
    // add 1 three times.
    if (call.arguments.empty()) {
      auto added = accumulator->add(Value::integer(1));
      if (!added) return std::unexpected(std::move(added.error()));
      continue;
    }
    // Members are indexes into group.rows, not rows themselves.
    const Frame frame(base_, group.rows[member]);
    auto value = evaluator_.evaluate(call.arguments[0], frame);
    if (!value) return value;
    auto added = accumulator->add(std::move(*value));
    if (!added) return std::unexpected(std::move(added.error()));
  }
  return std::move(*accumulator).finish();
}

// Success returns a null placeholder, not the list: the caller must check the error and is_null
// before it uses elements. A null list is no error, and the placeholder then serves as the part's
// own value.
Result<Value> GroupEvaluator::elements_of(const GroupedItem& list, const GroupView& group,
                                          std::string_view what, std::vector<Value>& elements,
                                          bool& is_null) {
  auto value = evaluate(list, group);
  if (!value) return value;
  is_null = value->is_null();
  if (is_null) return Value();
  const std::vector<Value>* items = value->as_list();
  if (items == nullptr) {
    return std::unexpected(QueryError(
        QueryErrorKind::TypeMismatch,
        "Expected list in " + std::string(what) + ", got " + std::string(type_name(*value))));
  }
  // Copied because items points into value, which ends with this call.
  elements = *items;
  return Value();
}

Result<Value> GroupEvaluator::part_value(const GroupedItem::Part& part, const GroupView& group) {
  using PartKind = GroupedItem::PartKind;
  switch (part.kind) {
    case PartKind::CountAll:
      if (source_ != nullptr) return source_->value_of(*part.node);
      return Value::integer(static_cast<std::int64_t>(group.members.size()));
    case PartKind::AggregateCall:
      if (source_ != nullptr) return source_->value_of(*part.node);
      return aggregate_call(*part.node->as<ast::FunctionCall>(), group);
    case PartKind::Comprehension: {
      // Over an aggregated list the element's frame sits on the scope, with no row bound.
      std::vector<Value> elements;
      bool is_null = false;
      auto listed = elements_of(part.operands[0], group, "comprehension", elements, is_null);
      if (!listed || is_null) return listed;
      return comprehend(evaluator_, *part.node->as<ast::ListComprehension>(), elements, base_);
    }
    case PartKind::Quantifier: {
      std::vector<Value> elements;
      bool is_null = false;
      auto listed = elements_of(part.operands[0], group, "quantifier", elements, is_null);
      if (!listed || is_null) return listed;
      return fold_quantifier(evaluator_, *part.node->as<ast::QuantifierExpression>(), elements,
                             base_, QuantifierFold::FirstDecides);
    }
    case PartKind::ListJoin: {
      // Both operands always; a list joins any other value, null included.
      auto left = evaluate(part.operands[0], group);
      if (!left) return left;
      // The right operand is evaluated even when the left is null, so its error still surfaces.
      auto right = evaluate(part.operands[1], group);
      if (!right) return right;
      if (joins_lists(*left, *right)) return concatenate_lists(*left, *right);
      return apply_binary_operator(ast::BinaryOperator::Add, *left, *right,
                                   evaluator_.regex_cache());
    }
  }
  return Value();
}

// Recursive through part_value, whose list and join operands are grouped items themselves; the
// guard turns too deep a nesting into an error.
Result<Value> GroupEvaluator::evaluate(const GroupedItem& item, const GroupView& group) {
  const DepthGuard guard(depth_, evaluator_.stack_floor());
  if (guard.too_deep()) return std::unexpected(nested_too_deeply());
  // The item is exactly one part, so its value is the answer and nothing needs binding.
  if (item.parts.size() == 1 && item.parts.front().node == item.expression) {
    return part_value(item.parts.front(), group);
  }
  std::vector<Value> values(item.parts.size());
  for (std::size_t part = 0; part < item.parts.size(); ++part) {
    auto value = part_value(item.parts[part], group);
    if (!value) return value;
    values[part] = std::move(*value);
  }
  std::vector<Value> sorted_values;
  sorted_values.reserve(values.size());
  // Reorders the values to match sorted_nodes: with part_of_sorted {1, 0}, values {a, b} become
  // {b, a}. Each value is moved out, so an index may appear only once.
  for (std::size_t part : item.part_of_sorted) sorted_values.push_back(std::move(values[part]));
  const NodeValues bound{item.sorted_nodes, sorted_values};
  const ExpressionEvaluator::NodeBinding binding(evaluator_, bound);
  if (const Row* first = group.first()) {
    const Frame frame(base_, *first);
    return evaluator_.evaluate(*item.expression, frame);
  }
  // A group without rows has no row to read: what the scope does not bind reads null.
  std::vector<std::string> unbound;
  for (const std::string& name : item.free_variables) {
    if (base_.variable(name) == nullptr) unbound.push_back(name);
  }
  // Taken before unbound is moved into the schema, as the row needs one null per column.
  const std::size_t unbound_count = unbound.size();
  const Row nulls{std::make_shared<const ColumnSchema>(std::move(unbound)),
                  std::vector<Value>(unbound_count)};
  // With free variables n and p and only p bound by the scope, the row has the single column n,
  // holding null, and p is still read from the scope.
  const Frame frame(base_, nulls);
  return evaluator_.evaluate(*item.expression, frame);
}

}  // namespace tarn
