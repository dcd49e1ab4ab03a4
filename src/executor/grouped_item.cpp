// Preparing an aggregating item for groups: its parts taken out, the rest left to the evaluator.
#include <algorithm>

#include "ast/statement.h"
#include "base/stack_headroom.h"
#include "executor/aggregate_operands.h"
#include "executor/aggregation.h"
#include "executor/evaluator.h"
#include "executor/functions/registry.h"
#include "executor/projection.h"

namespace tarn {
namespace {

using PartKind = GroupedItem::PartKind;

// The hidden variable of part `index`; "__" keeps it apart from every name a query binds.
std::string part_variable(std::size_t index) {
  return "__aggregate_" + std::to_string(index) + "__";
}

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

// Moves `operand` out of a part into a grouped item of its own, leaving null in its place.
bool take_operand(ast::Box<ast::Expression>& operand, std::vector<GroupedItem>& operands) {
  auto prepared = prepare_grouped_item(std::move(*operand));
  *operand = ast::Literal::null();
  if (!prepared) return false;
  operands.push_back(std::move(*prepared));
  return true;
}

bool take_operands(GroupedItem::Part& part) {
  switch (part.kind) {
    case PartKind::Comprehension:
      return take_operand(part.expression.as<ast::ListComprehension>()->list, part.operands);
    case PartKind::Quantifier:
      return take_operand(part.expression.as<ast::QuantifierExpression>()->list, part.operands);
    case PartKind::ListJoin: {
      auto& binary = *part.expression.as<ast::BinaryOp>();
      return take_operand(binary.left, part.operands) && take_operand(binary.right, part.operands);
    }
    case PartKind::CountAll:
    case PartKind::AggregateCall:
      return true;
  }
  return true;
}

// Replaces each part at or below `expression` by its variable. False when the stack ran short.
bool extract_parts(ast::Expression& expression, GroupedItem& item, std::size_t depth) {
  if (stack_nearly_exhausted_at(depth)) return false;
  if (const std::optional<PartKind> kind = part_kind(expression)) {
    GroupedItem::Part part{*kind, std::move(expression), {}};
    expression = ast::Variable{part_variable(item.parts.size())};
    if (!take_operands(part)) return false;
    item.parts.push_back(std::move(part));
    return true;
  }
  return visit_searched_operands(expression, [&](ast::Expression& operand) {
    return extract_parts(operand, item, depth + 1);
  });
}

// Adds the names of the variables `expression` reads, outside the bodies of subqueries and
// patterns (whose names the matcher may bind itself). False when the stack ran short.
bool collect_variables(const ast::Expression& expression, std::vector<std::string>& names,
                       std::size_t depth) {
  using ast::ExpressionKind;
  if (stack_nearly_exhausted_at(depth)) return false;
  auto collect = [&](const ast::Expression& operand) {
    return collect_variables(operand, names, depth + 1);
  };
  switch (expression.kind()) {
    case ExpressionKind::Variable: {
      const std::string& name = expression.as<ast::Variable>()->name;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      return true;
    }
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

}  // namespace

Result<GroupedItem> prepare_grouped_item(ast::Expression expression) {
  GroupedItem item{std::move(expression), {}, nullptr, false, {}};
  if (!extract_parts(item.rest, item, 0) || !collect_variables(item.rest, item.free_variables, 0)) {
    return std::unexpected(nested_too_deeply());
  }
  std::erase_if(item.free_variables,
                [](const std::string& name) { return is_hidden_column(name); });
  std::vector<std::string> columns;
  for (std::size_t i = 0; i < item.parts.size(); ++i) columns.push_back(part_variable(i));
  item.part_columns = std::make_shared<const ColumnSchema>(std::move(columns));
  // A variable left alone is the part that replaced the whole item.
  item.is_one_part = item.parts.size() == 1 && item.rest.kind() == ast::ExpressionKind::Variable;
  return item;
}

}  // namespace tarn
