// Preparing an aggregating item for groups: the parts the projection computes itself.
#include <algorithm>
#include <functional>
#include <numeric>

#include "ast/statement.h"
#include "base/stack_headroom.h"
#include "executor/eval/evaluator.h"
#include "executor/functions/registry.h"
#include "executor/project/aggregate_operands.h"
#include "executor/project/aggregation.h"
#include "executor/project/projection.h"

namespace tarn {
namespace {

using PartKind = GroupedItem::PartKind;

// Judges the node alone. Without a kind, find_parts goes on to search its operands, so in
// `count(x) * 2` the product is no part but the call inside it is.
std::optional<PartKind> part_kind(const ast::Expression& expression) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::CountAll:
      return PartKind::CountAll;
    case ExpressionKind::FunctionCall:
      if (is_aggregate_function(ast::function_full_name(*expression.as<ast::FunctionCall>()))) {
        return PartKind::AggregateCall;
      }
      return std::nullopt;
    case ExpressionKind::ListComprehension:
      // Only the list decides. An aggregate found just in the filter or the projection does not
      // make the comprehension a part, and the quantifier below treats its condition the same way.
      if (is_aggregate_expression(*expression.as<ast::ListComprehension>()->list)) {
        return PartKind::Comprehension;
      }
      return std::nullopt;
    case ExpressionKind::Quantifier:
      if (is_aggregate_expression(*expression.as<ast::QuantifierExpression>()->list)) {
        return PartKind::Quantifier;
      }
      return std::nullopt;
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      // One aggregating side is enough. The test reads the syntax alone, so a sum of numbers such
      // as `count(x) + 1` becomes a ListJoin too.
      if (binary.op == ast::BinaryOperator::Add &&
          (is_aggregate_expression(*binary.left) || is_aggregate_expression(*binary.right))) {
        return PartKind::ListJoin;
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// Declared ahead because the preparation is recursive: prepare_at runs find_parts, which runs
// prepare_operands, which prepares each operand as a full item through prepare_at.
std::optional<GroupedItem> prepare_at(const ast::Expression& expression);

// The items a part evaluates before it combines them.
bool prepare_operands(GroupedItem::Part& part) {
  std::vector<const ast::Expression*> operands;
  switch (part.kind) {
    case PartKind::Comprehension:
      operands.push_back(&*part.node->as<ast::ListComprehension>()->list);
      break;
    case PartKind::Quantifier:
      operands.push_back(&*part.node->as<ast::QuantifierExpression>()->list);
      break;
    case PartKind::ListJoin: {
      const auto& binary = *part.node->as<ast::BinaryOp>();
      // Left goes before right, so `part.operands[0]` is the left side and `part.operands[1]` the
      // right.
      operands = {&*binary.left, &*binary.right};
      break;
    }
    // These two get no operands here; the arguments of an aggregate call are not searched for
    // further parts.
    case PartKind::CountAll:
    case PartKind::AggregateCall:
      break;
  }
  for (const ast::Expression* operand : operands) {
    std::optional<GroupedItem> prepared = prepare_at(*operand);
    if (!prepared) return false;
    part.operands.push_back(std::move(*prepared));
  }
  return true;
}

// Finds the parts at or below `expression`, in evaluation order. False when the stack ran
// short.
bool find_parts(const ast::Expression& expression, GroupedItem& item) {
  if (stack_nearly_exhausted()) return false;
  // The search stops at a part, and whatever aggregates lie beneath it belong to the items in its
  // operands. For `[x IN collect(n) | x] + count(*)`, `item.parts` holds one ListJoin: its left
  // operand has a Comprehension part, whose own operand holds the collect call, and its right
  // operand has a CountAll part.
  if (const std::optional<PartKind> kind = part_kind(expression)) {
    // The part keeps the node's address, so the syntax tree must outlive the prepared item and
    // stay where it is.
    GroupedItem::Part part{*kind, &expression, {}};
    if (!prepare_operands(part)) return false;
    item.parts.push_back(std::move(part));
    return true;
  }
  return visit_searched_operands(
      expression, [&](const ast::Expression& operand) { return find_parts(operand, item); });
}

// Adds the names of the variables `expression` reads, outside the bodies of subqueries and
// patterns (whose names the matcher may bind itself). False when the stack ran short.
bool collect_variables(const ast::Expression& expression, std::vector<std::string>& names) {
  using ast::ExpressionKind;
  if (stack_nearly_exhausted()) return false;
  auto collect = [&](const ast::Expression& operand) { return collect_variables(operand, names); };
  switch (expression.kind()) {
    case ExpressionKind::Variable: {
      const std::string& name = expression.as<ast::Variable>()->name;
      // Each name is kept once, at its first reading.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      return true;
    }
    // Names the comprehension binds are not taken out: `[x IN xs WHERE x > n]` adds `x` as well as
    // `xs` and `n`. Reduce and the quantifiers below behave alike.
    case ExpressionKind::ListComprehension: {
      const auto& comprehension = *expression.as<ast::ListComprehension>();
      return collect(*comprehension.list) &&
             (!comprehension.filter || collect(**comprehension.filter)) &&
             (!comprehension.projection || collect(**comprehension.projection));
    }
    case ExpressionKind::Reduce: {
      const auto& reduce = *expression.as<ast::ReduceExpression>();
      return collect(*reduce.list) && collect(*reduce.init) && collect(*reduce.expression);
    }
    case ExpressionKind::Quantifier: {
      const auto& quantifier = *expression.as<ast::QuantifierExpression>();
      return collect(*quantifier.list) && collect(*quantifier.condition);
    }
    default:
      return visit_searched_operands(expression, collect);
  }
}

std::optional<GroupedItem> prepare_at(const ast::Expression& expression) {
  GroupedItem item;
  item.expression = &expression;
  // The names come from the whole expression, including what lies inside its parts.
  if (!find_parts(expression, item) || !collect_variables(expression, item.free_variables)) {
    return std::nullopt;
  }
  // `parts` stays in evaluation order, while this permutation lists its indexes by node address.
  // With nodes at 30, 10 and 20 it becomes 1, 2, 0.
  item.part_of_sorted.resize(item.parts.size());
  std::iota(item.part_of_sorted.begin(), item.part_of_sorted.end(), std::size_t{0});
  std::sort(item.part_of_sorted.begin(), item.part_of_sorted.end(),
            [&](std::size_t a, std::size_t b) {
              // std::less gives a total order even for pointers into unrelated objects, which the
              // built-in `<` does not promise.
              return std::less<>()(item.parts[a].node, item.parts[b].node);
            });
  // Position i here matches position i of `part_of_sorted`, so a node found in the sorted list
  // leads back to its part.
  for (std::size_t part : item.part_of_sorted) item.sorted_nodes.push_back(item.parts[part].node);
  return item;
}

}  // namespace

Result<GroupedItem> prepare_grouped_item(const ast::Expression& expression) {
  std::optional<GroupedItem> item = prepare_at(expression);
  if (!item) return std::unexpected(nested_too_deeply());
  return std::move(*item);
}

}  // namespace tarn
