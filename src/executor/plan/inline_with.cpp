// Inlining a WITH that only names values: each name it makes is replaced by the item it names.
#include "executor/plan/inline_with.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/functions/registry.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/match_with_return.h"
#include "executor/plan/read_names.h"
#include "executor/plan/stable_expression.h"
#include "executor/plan/with_pipeline.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

using Items = std::map<std::string, const ast::Expression*>;

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every name `expression` reads, when the walk knows them all.
std::optional<std::vector<std::string>> names_read(const ast::Expression& expression) {
  std::vector<std::string> names;
  if (!collect_read_names(expression, names, ReadWalk::WithCalls)) return std::nullopt;
  return names;
}

// Whether every name `expression` reads is one of `columns` (a `v.key` name counts as its
// variable, which it also reads).
bool reads_only(const ast::Expression& expression, const std::vector<std::string>& columns) {
  const std::optional<std::vector<std::string>> names = names_read(expression);
  return names && std::all_of(names->begin(), names->end(), [&](const std::string& name) {
           return contains(columns, name) || (name.find('.') != std::string::npos &&
                                              contains(columns, name.substr(0, name.find('.'))));
         });
}

// Replaces in `expression` each variable `items` names by its item. Walks the same kinds
// collect_read_names does with calls, which bind no name of their own; false for any other.
bool substitute(ast::Expression& expression, const Items& items) {
  using ast::ExpressionKind;
  auto each = [&](std::vector<ast::Expression>& parts) {
    return std::all_of(parts.begin(), parts.end(),
                       [&](ast::Expression& part) { return substitute(part, items); });
  };
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::Variable: {
      const auto found = items.find(expression.as<ast::Variable>()->name);
      if (found != items.end()) expression = *found->second;
      return true;
    }
    case ExpressionKind::PropertyAccess:
      return substitute(*expression.as<ast::PropertyAccess>()->object, items);
    case ExpressionKind::Parenthesized:
      return substitute(*expression.as<ast::Parenthesized>()->inner, items);
    case ExpressionKind::UnaryOp:
      return substitute(*expression.as<ast::UnaryOp>()->operand, items);
    case ExpressionKind::NullPredicate:
      return substitute(*expression.as<ast::NullPredicate>()->operand, items);
    case ExpressionKind::BinaryOp: {
      auto& binary = *expression.as<ast::BinaryOp>();
      return substitute(*binary.left, items) && substitute(*binary.right, items);
    }
    case ExpressionKind::LabelCheck:
      return substitute(*expression.as<ast::LabelCheck>()->object, items);
    case ExpressionKind::StringPredicate: {
      auto& predicate = *expression.as<ast::StringPredicate>();
      return substitute(*predicate.left, items) && substitute(*predicate.right, items);
    }
    case ExpressionKind::InPredicate: {
      auto& predicate = *expression.as<ast::InPredicate>();
      return substitute(*predicate.element, items) && substitute(*predicate.list, items);
    }
    case ExpressionKind::IndexAccess: {
      auto& access = *expression.as<ast::IndexAccess>();
      return substitute(*access.object, items) && substitute(*access.index, items);
    }
    case ExpressionKind::FunctionCall:
      return each(expression.as<ast::FunctionCall>()->arguments);
    case ExpressionKind::List:
      return each(expression.as<ast::ListLiteral>()->items);
    default:
      return false;
  }
}

std::optional<ast::Expression> substituted(const ast::Expression& expression, const Items& items) {
  ast::Expression copy = expression;
  if (!substitute(copy, items)) return std::nullopt;
  return copy;
}

// Whether evaluating `expression` evaluates the variable `name` on every row it is evaluated
// for: through the left operand of a connective (the right one may be skipped), both operands
// of any other operator, and an aggregate's operand; not through any other call, CASE or list
// form, whose parts may be skipped.
bool always_reads(const ast::Expression& expression, const std::string& name) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Variable:
      return expression.as<ast::Variable>()->name == name;
    case ExpressionKind::PropertyAccess:
      return always_reads(*expression.as<ast::PropertyAccess>()->object, name);
    case ExpressionKind::Parenthesized:
      return always_reads(*expression.as<ast::Parenthesized>()->inner, name);
    case ExpressionKind::UnaryOp:
      return always_reads(*expression.as<ast::UnaryOp>()->operand, name);
    case ExpressionKind::NullPredicate:
      return always_reads(*expression.as<ast::NullPredicate>()->operand, name);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      const bool connective = binary.op == ast::BinaryOperator::And ||
                              binary.op == ast::BinaryOperator::Or ||
                              binary.op == ast::BinaryOperator::Xor;
      return always_reads(*binary.left, name) || (!connective && always_reads(*binary.right, name));
    }
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      return always_reads(*predicate.left, name) || always_reads(*predicate.right, name);
    }
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      return call.namespace_parts.empty() && is_aggregate_function(call.name) &&
             !call.arguments.empty() && always_reads(call.arguments.front(), name);
    }
    default:
      return false;
  }
}

// The WITH's items by column name, each named once and aliased (or a variable as itself),
// with the names of those that may fail over the match (only where `may_rerun`, and only
// items that give one value per match); none otherwise.
struct InlinableItems {
  Items items;
  std::vector<std::string> may_fail;
};

std::optional<InlinableItems> inlinable_items(const StatementRuntime& runtime,
                                              const ast::WithClause& with, const BoundNames& names,
                                              bool may_rerun) {
  const ast::Projection& projection = with.projection;
  if (projection.distinct || projection.has_star || is_star_only(projection) ||
      is_aggregating_projection(projection)) {
    return std::nullopt;
  }
  InlinableItems inlinable;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    const auto* variable = item.expression.as<ast::Variable>();
    if (!item.alias && variable == nullptr) return std::nullopt;
    const std::string name = projection_item_name(item);
    // A `v.key` name reads such a column first: keep the two forms' reads alike.
    if (name.find('.') != std::string::npos) return std::nullopt;
    if (!inlinable.items.emplace(name, &item.expression).second) return std::nullopt;
    if (!names_read(item.expression)) return std::nullopt;
    if (!cannot_fail(item.expression, names, runtime)) {
      if (!may_rerun || !is_stable(item.expression)) return std::nullopt;
      inlinable.may_fail.push_back(name);
    }
  }
  return inlinable;
}

// Whether the inlined part evaluates the column `name` on every match: its WHERE's first
// operand reads it, or, without a WHERE, a RETURN that evaluates every item on every row (no
// SKIP or LIMIT) or a grouping RETURN through a key or an aggregate's operand.
bool read_on_every_match(const ast::WithClause& with, const ast::Projection& projection,
                         const std::string& name) {
  if (with.where_clause) return always_reads(*with.where_clause, name);
  if (projection.skip || projection.limit) return false;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  return std::any_of(items.begin(), items.end(), [&](const ast::ProjectionItem& item) {
    return always_reads(item.expression, name);
  });
}

}  // namespace

std::optional<InlinedWith> inline_renaming_with(const StatementRuntime& runtime,
                                                const ast::SingleQuery& query, bool may_rerun) {
  const std::optional<MatchWithReturn> shape = match_with_return(query);
  if (!shape) return std::nullopt;
  const ast::MatchClause& match = shape->match;
  const ast::WithClause& with = shape->with;
  const ast::Projection& projection = shape->projection;
  if (match.where_clause && with.where_clause) return std::nullopt;
  // A window of the WITH becomes the RETURN's where the RETURN would only carry its rows on:
  // no window, DISTINCT or grouping of its own, and no WHERE after the window.
  const ast::Projection& named = with.projection;
  const bool with_window = named.order_by || named.skip || named.limit;
  if (with_window &&
      (with.where_clause || projection.order_by || projection.skip || projection.limit ||
       projection.distinct || is_aggregating_projection(projection))) {
    return std::nullopt;
  }
  if (projection.has_star || is_star_only(projection)) return std::nullopt;

  // The names every match binds, over the scope the part runs in.
  auto& scope = const_cast<StatementRuntime&>(runtime).scope();
  const Frame base(scope);
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  BoundNames names(&input_frame);
  for (const ast::PatternPart& part : match.pattern.parts) {
    if (part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
    names.bind_chain(std::get<ast::PatternChain>(part.element.value), part.variable);
  }
  const std::optional<InlinableItems> inlinable = inlinable_items(runtime, with, names, may_rerun);
  if (!inlinable) return std::nullopt;
  const Items* items = &inlinable->items;
  if (!inlinable->may_fail.empty()) {
    if (with_window) return std::nullopt;
    for (const std::string& name : inlinable->may_fail) {
      if (!read_on_every_match(with, projection, name)) return std::nullopt;
    }
  }
  const bool reruns_on_error = !inlinable->may_fail.empty();
  std::vector<std::string> columns;
  std::vector<std::string> inlined_reads;
  for (const auto& [name, expression] : *items) {
    columns.push_back(name);
    const std::optional<std::vector<std::string>> read = names_read(*expression);
    inlined_reads.insert(inlined_reads.end(), read->begin(), read->end());
  }

  ast::MatchClause inlined_match = match;
  if (with.where_clause) {
    if (!reads_only(*with.where_clause, columns)) return std::nullopt;
    std::optional<ast::Expression> where = substituted(*with.where_clause, *items);
    // Where an inlined item may fail, so may the WHERE: any error of it is met again as
    // written.
    if (!where || (!reruns_on_error && !cannot_fail(*where, names, runtime))) return std::nullopt;
    inlined_match.where_clause = std::move(*where);
  }

  for (const std::optional<ast::Expression>* window :
       {&projection.skip, &projection.limit, &named.skip, &named.limit}) {
    if (*window && !reads_only(**window, {})) return std::nullopt;
  }
  ast::ReturnClause inlined{projection};
  std::vector<std::string> item_names;
  auto& return_items = std::get<ast::ProjectionItems::Explicit>(inlined.projection.items.value);
  for (ast::ProjectionItem& item : return_items.items) {
    std::string name = projection_item_name(item);
    if (contains(inlined_reads, name) || !reads_only(item.expression, columns) ||
        !later_aggregate_arguments_read_nothing(item.expression)) {
      return std::nullopt;
    }
    std::optional<ast::Expression> expression = substituted(item.expression, *items);
    if (!expression) return std::nullopt;
    // Past a window the reference evaluates the item on the rows it keeps alone; inlined, on
    // every match.
    if (with_window && !cannot_fail(*expression, names, runtime)) return std::nullopt;
    item.expression = std::move(*expression);
    item.alias = name;
    item_names.push_back(std::move(name));
  }
  if (inlined.projection.order_by) {
    // A sort key sees the RETURN's items first: only the names they do not make are inlined.
    const bool grouped = is_aggregating_projection(projection);
    Items key_items = *items;
    for (const std::string& name : item_names) key_items.erase(name);
    std::vector<std::string> visible = item_names;
    if (!grouped) visible.insert(visible.end(), columns.begin(), columns.end());
    for (ast::OrderItem& key : *inlined.projection.order_by) {
      if (!reads_only(key.expression, visible)) return std::nullopt;
      std::optional<ast::Expression> expression = substituted(key.expression, key_items);
      if (!expression) return std::nullopt;
      key.expression = std::move(*expression);
    }
  }

  if (with_window) {
    // The WITH's keys see its items first, then the match: inlined, they read the match alone,
    // where no item of the RETURN takes a name they read.
    inlined.projection.order_by = named.order_by;
    if (inlined.projection.order_by) {
      for (ast::OrderItem& key : *inlined.projection.order_by) {
        std::optional<ast::Expression> expression = substituted(key.expression, *items);
        if (!expression) return std::nullopt;
        const std::optional<std::vector<std::string>> read = names_read(*expression);
        if (!read || std::any_of(read->begin(), read->end(), [&](const std::string& name) {
              return contains(item_names, name);
            })) {
          return std::nullopt;
        }
        key.expression = std::move(*expression);
      }
    }
    inlined.projection.skip = named.skip;
    inlined.projection.limit = named.limit;
  }

  InlinedWith result;
  result.query.clauses.push_back(
      ast::Clause::make<ast::ClauseKind::Match>(std::move(inlined_match)));
  result.query.clauses.push_back(ast::Clause::make<ast::ClauseKind::Return>(std::move(inlined)));
  result.reruns_on_error = reruns_on_error;
  return result;
}

}  // namespace tarn
