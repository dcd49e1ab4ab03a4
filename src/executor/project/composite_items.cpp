/*
 * Tells whether an aggregating item can do without its group's rows, and lists the aggregate calls
 * it is built on. The item is first prepared into a GroupedItem, whose parts may hold operands
 * that are GroupedItems themselves. One recursive walk checks what lies outside those parts, and
 * another gathers the calls from them in part order. aggregate_calls_of_item runs the check before
 * the gathering, except for an item that is a single call.
 */
#include "executor/project/composite_items.h"

#include <algorithm>

#include "ast/statement.h"
#include "base/stack_headroom.h"
#include "executor/functions/registry.h"
#include "executor/plan/plain_form.h"
#include "executor/project/aggregate_operands.h"
#include "executor/project/projection.h"

namespace tarn {
namespace {

using PartKind = GroupedItem::PartKind;

// Searches by the node's address, not its content, so an equal expression elsewhere in the tree is
// no part. sorted_nodes must be in std::less<> order, which is also defined for pointers to
// unrelated objects.
bool is_part(const GroupedItem& item, const ast::Expression& node) {
  return std::binary_search(item.sorted_nodes.begin(), item.sorted_nodes.end(), &node,
                            std::less<>());
}

// Whether `expression`, outside the parts of `item`, reads no variable, pattern or subquery.
// Scopes of their own (comprehensions, reduce, quantifiers) are refused whole: cautious, and
// rare around an aggregate.
bool reads_nothing_outside_parts(const ast::Expression& expression, const GroupedItem& item) {
  using ast::ExpressionKind;
  if (stack_nearly_exhausted()) return false;
  // Has to come before the switch: a node that is a part is accepted with all it contains, while a
  // count(*) or variable outside the parts is refused below.
  if (is_part(item, expression)) return true;
  switch (expression.kind()) {
    case ExpressionKind::Variable:
    case ExpressionKind::PatternComprehension:
    case ExpressionKind::ExistsSubquery:
    case ExpressionKind::PatternPredicate:
    case ExpressionKind::ListComprehension:
    case ExpressionKind::Reduce:
    case ExpressionKind::Quantifier:
    case ExpressionKind::CountAll:
      return false;
    default:
      return visit_searched_operands(expression, [&](const ast::Expression& operand) {
        return reads_nothing_outside_parts(operand, item);
      });
  }
}

bool reads_through_parts(const GroupedItem& item) {
  if (!reads_nothing_outside_parts(*item.expression, item)) return false;
  return std::ranges::all_of(item.parts, [](const GroupedItem::Part& part) {
    // A call's arguments may read variables freely, since that is reading rows through the
    // aggregate.
    if (part.kind == PartKind::AggregateCall) {
      // An aggregate inside an aggregate's operand is refused by the whole-list form too.
      const auto& call = *part.node->as<ast::FunctionCall>();
      return std::ranges::none_of(call.arguments, [](const ast::Expression& argument) {
        return is_aggregate_expression(argument);
      });
    }
    return std::ranges::all_of(part.operands, reads_through_parts);
  });
}

// Goes depth first in part order, which fixes the order of the result. A call is taken whole,
// without looking into its operands.
void add_calls(const GroupedItem& item, std::vector<const ast::Expression*>& calls) {
  for (const GroupedItem::Part& part : item.parts) {
    if (part.kind == PartKind::CountAll || part.kind == PartKind::AggregateCall) {
      calls.push_back(part.node);
      continue;
    }
    for (const GroupedItem& operand : part.operands) add_calls(operand, calls);
  }
}

}  // namespace

bool reads_rows_only_through_aggregates(const ast::Expression& item) {
  Result<GroupedItem> prepared = prepare_grouped_item(item);
  // A failed preparation answers false, and its error is dropped.
  return prepared && reads_through_parts(*prepared);
}

std::optional<std::vector<const ast::Expression*>> aggregate_calls_of_item(
    const ast::Expression& item) {
  const ast::Expression& node = without_brackets(item);
  const auto* call = node.as<ast::FunctionCall>();
  // A single call is answered before any preparation, so its arguments are not checked here.
  if (node.kind() == ast::ExpressionKind::CountAll ||
      (call != nullptr && is_aggregate_function(ast::function_full_name(*call)))) {
    return std::vector<const ast::Expression*>{&node};
  }
  Result<GroupedItem> prepared = prepare_grouped_item(item);
  if (!prepared || !reads_through_parts(*prepared)) return std::nullopt;
  return aggregate_calls_in_order(*prepared);
}

std::vector<const ast::Expression*> aggregate_calls_in_order(const GroupedItem& item) {
  std::vector<const ast::Expression*> calls;
  add_calls(item, calls);
  return calls;
}

}  // namespace tarn
