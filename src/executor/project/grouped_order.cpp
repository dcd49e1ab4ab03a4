// The ORDER BY keys of grouped rows: an item's own column, a projected variable, the key
// rewritten over the literal values of the row, or the key evaluated over the row.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "ast/debug_text.h"
#include "ast/statement.h"
#include "base/stack_headroom.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

ast::Literal to_literal(const Value& value) {
  if (const bool* b = value.as_boolean()) return ast::Literal::boolean(*b);
  if (const std::int64_t* i = value.as_integer()) return ast::Literal::integer(*i);
  if (const double* d = value.as_float()) return ast::Literal::floating(*d);
  if (const std::string* s = value.as_string()) return ast::Literal::string(*s);
  return ast::Literal::null();
}

// The item map of grouped ORDER BY: an item's expression, by its debug text, to its name.
using ItemMap = std::unordered_map<std::string, std::string>;
// The parts of one ORDER BY expression that repeat an item, found once per query rather than
// by rendering every part again for every row.
using PartItems = std::unordered_map<const ast::Expression*, const std::string*>;

// Walks the parts rewrite_sort_expression visits, recording those that repeat an item; false
// when the thread's stack ran short first (the key is then not rewritten at all).
bool find_part_items(const ast::Expression& expression, const ItemMap& items, PartItems& out) {
  using ast::ExpressionKind;
  if (stack_nearly_exhausted()) return false;
  if (auto found = items.find(ast::debug_text(expression)); found != items.end()) {
    out.emplace(&expression, &found->second);
  }
  switch (expression.kind()) {
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return find_part_items(*binary.left, items, out) &&
             find_part_items(*binary.right, items, out);
    }
    case ExpressionKind::UnaryOp:
      return find_part_items(*expression.as<ast::UnaryOp>()->operand, items, out);
    case ExpressionKind::FunctionCall:
      for (const ast::Expression& argument : expression.as<ast::FunctionCall>()->arguments) {
        if (!find_part_items(argument, items, out)) return false;
      }
      return true;
    case ExpressionKind::List:
      for (const ast::Expression& item : expression.as<ast::ListLiteral>()->items) {
        if (!find_part_items(item, items, out)) return false;
      }
      return true;
    default:
      return true;
  }
}

// An ORDER BY expression rebuilt over the literal values of the grouped row, or none.
// On a thread whose stack runs short it gives up, as for a part it cannot rewrite.
std::optional<ast::Expression> rewrite_sort_expression(const ast::Expression& expression,
                                                       const Row& row, const PartItems& items) {
  using ast::ExpressionKind;
  if (stack_nearly_exhausted()) return std::nullopt;
  if (auto found = items.find(&expression); found != items.end()) {
    if (const Value* value = row.find(*found->second)) return ast::Expression(to_literal(*value));
  }
  switch (expression.kind()) {
    case ExpressionKind::Variable: {
      if (const Value* value = row.find(expression.as<ast::Variable>()->name)) {
        return ast::Expression(to_literal(*value));
      }
      return std::nullopt;
    }
    case ExpressionKind::Literal:
      return expression;
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      auto left = rewrite_sort_expression(*binary.left, row, items);
      if (!left) return std::nullopt;
      auto right = rewrite_sort_expression(*binary.right, row, items);
      if (!right) return std::nullopt;
      return ast::Expression(ast::BinaryOp{std::move(*left), binary.op, std::move(*right)});
    }
    case ExpressionKind::UnaryOp: {
      const auto& unary = *expression.as<ast::UnaryOp>();
      auto operand = rewrite_sort_expression(*unary.operand, row, items);
      if (!operand) return std::nullopt;
      return ast::Expression(ast::UnaryOp{unary.op, std::move(*operand)});
    }
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      ast::FunctionCall rewritten{call.namespace_parts, call.name, {}, call.distinct};
      for (const ast::Expression& argument : call.arguments) {
        auto value = rewrite_sort_expression(argument, row, items);
        if (!value) return std::nullopt;
        rewritten.arguments.push_back(std::move(*value));
      }
      return ast::Expression(std::move(rewritten));
    }
    case ExpressionKind::List: {
      ast::ListLiteral rewritten;
      for (const ast::Expression& item : expression.as<ast::ListLiteral>()->items) {
        auto value = rewrite_sort_expression(item, row, items);
        if (!value) return std::nullopt;
        rewritten.items.push_back(std::move(*value));
      }
      return ast::Expression(std::move(rewritten));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

bool sort_key_repeats_item(const ast::Projection& projection, const ast::Expression& key) {
  const std::string text = ast::debug_text(key);
  return std::ranges::any_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
    return ast::debug_text(item.expression) == text;
  });
}

Result<void> add_grouped_sort_keys(StatementRuntime& runtime, const ast::Projection& projection,
                                   std::vector<Row>& output) {
  ExpressionEvaluator& evaluator = runtime.evaluator();
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  const Frame base(runtime.scope());

  ItemMap item_map;
  for (const ast::ProjectionItem& item : items) {
    item_map.insert_or_assign(ast::debug_text(item.expression), projection_item_name(item));
  }
  const std::vector<ast::OrderItem>& order = *projection.order_by;
  // The schema with the sort keys inserted, per output schema (one unless `*` groups rows of
  // different columns).
  const ColumnSchema* keyed_for = nullptr;
  SchemaPtr keyed_schema;
  std::vector<std::size_t> key_slots;
  auto prepare_keys = [&](const Row& row) {
    if (row.schema.get() == keyed_for) return;
    keyed_for = row.schema.get();
    std::vector<std::string> keyed_names = row.schema->names();
    key_slots.clear();
    for (std::size_t k = 0; k < order.size(); ++k) {
      key_slots.push_back(slot_of_column(keyed_names, sort_key_name(k)));
    }
    keyed_schema = std::make_shared<const ColumnSchema>(std::move(keyed_names));
  };
  // What each key repeats, found once.
  std::vector<PartItems> part_items(order.size());
  std::vector<const std::string*> repeated_item(order.size(), nullptr);
  std::vector<bool> rewritable(order.size(), false);
  for (std::size_t k = 0; k < order.size(); ++k) {
    rewritable[k] = find_part_items(order[k].expression, item_map, part_items[k]);
    if (auto found = part_items[k].find(&order[k].expression); found != part_items[k].end()) {
      repeated_item[k] = found->second;
    }
  }
  // A key that fails is null, but a stopped statement ends at its first failure, not after
  // evaluating every group's keys against the stopped poll.
  auto interrupted = [](Result<Value>& failed) -> Result<void> {
    return std::unexpected(std::move(failed.error()));
  };
  // Rewritten keys hold literals alone: they are evaluated over an empty scope.
  const Scope fresh;
  const Frame fresh_frame(fresh);
  std::vector<Value> keys(order.size());
  for (Row& row : output) {
    for (std::size_t k = 0; k < order.size(); ++k) {
      const ast::Expression& expression = order[k].expression;
      keys[k] = Value();
      if (repeated_item[k] != nullptr) {
        if (const Value* value = row.find(*repeated_item[k])) {
          keys[k] = *value;
          continue;
        }
      }
      if (const auto* variable = expression.as<ast::Variable>()) {
        if (const Value* value = row.find(variable->name)) {
          keys[k] = *value;
          continue;
        }
      }
      if (!rewritable[k]) {
        // Not rewritten: evaluated over the row below, whose guards end deep input.
      } else if (auto rewritten = rewrite_sort_expression(expression, row, part_items[k])) {
        auto value = evaluator.evaluate(*rewritten, fresh_frame);
        if (value) {
          keys[k] = std::move(*value);
          continue;
        }
        if (value.error().kind() == QueryErrorKind::Interrupted) return interrupted(value);
      }
      const Frame frame(base, row);
      auto value = evaluator.evaluate(expression, frame);
      if (value) {
        keys[k] = std::move(*value);
      } else if (value.error().kind() == QueryErrorKind::Interrupted) {
        return interrupted(value);
      }
    }
    prepare_keys(row);
    row.schema = keyed_schema;
    row.values.resize(keyed_schema->size());
    for (std::size_t k = 0; k < order.size(); ++k) row.values[key_slots[k]] = std::move(keys[k]);
  }
  return {};
}

}  // namespace tarn
