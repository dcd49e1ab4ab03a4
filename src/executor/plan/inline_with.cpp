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
// variable, which it also reads). Given the names the match binds, comprehensions, EXISTS and
// pattern predicates are looked into too: a variable of their patterns must then be a column
// or a name the match does not bind (matched afresh in both forms).
bool reads_only(const ast::Expression& expression, const std::vector<std::string>& columns,
                const BoundNames* match_names = nullptr) {
  std::vector<std::string> names;
  std::vector<std::string> matched;
  const ReadWalk walk = match_names != nullptr ? ReadWalk::WithScopes : ReadWalk::WithCalls;
  if (!collect_read_names(expression, names, walk, &matched)) return false;
  return std::ranges::all_of(names,
                             [&](const std::string& name) {
                               return contains(columns, name) ||
                                      (name.find('.') != std::string::npos &&
                                       contains(columns, name.substr(0, name.find('.'))));
                             }) &&
         std::ranges::all_of(matched, [&](const std::string& name) {
           return contains(columns, name) || !match_names->find(name);
         });
}

// Replaces in an expression each variable `items` names by its item, except where a name bound
// inside it (a comprehension's variable, a pattern's own variable) hides it. A pattern's
// variable that is a column joins what that column holds: it is renamed to the variable the
// column's item names (a column of any other item refuses). Nothing bound inside may be named
// like a name an item reads, which it would capture. False for any part it does not know.
class Substitution {
 public:
  explicit Substitution(const Items& items) : items_(items) {
    for (const auto& [name, item] : items) {
      if (!collect_read_names(*item, item_reads_, ReadWalk::WithCalls)) unknown_reads_ = true;
    }
  }

  bool expression(ast::Expression& expression);

 private:
  struct Local {
    std::string name;
    std::optional<std::string> renamed;  // the match's variable a column's pattern variable joins
  };

  const Local* find_local(const std::string& name) const {
    for (auto local = locals_.rbegin(); local != locals_.rend(); ++local) {
      if (local->name == name) return &*local;
    }
    return nullptr;
  }
  bool bind_local(const std::string& name) {
    if (unknown_reads_ || contains(item_reads_, name)) return false;
    locals_.push_back(Local{name, std::nullopt});
    return true;
  }
  bool pattern_variable(std::optional<std::string>& name);
  bool properties(std::optional<ast::Properties>& properties);
  bool pattern(ast::Pattern& pattern);
  bool scoped(ast::Expression& expression);
  bool subquery(ast::Query& query);
  bool each(std::vector<ast::Expression>& parts) {
    return std::ranges::all_of(parts, [&](ast::Expression& part) { return expression(part); });
  }
  bool optional(std::optional<ast::Box<ast::Expression>>& part) {
    return !part || expression(**part);
  }

  const Items& items_;
  std::vector<std::string> item_reads_;
  bool unknown_reads_ = false;
  std::vector<Local> locals_;  // innermost last
};

bool Substitution::expression(ast::Expression& expression) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::Variable: {
      const std::string& name = expression.as<ast::Variable>()->name;
      if (const Local* local = find_local(name)) {
        if (local->renamed) expression = ast::Variable{*local->renamed};
        return true;
      }
      const auto found = items_.find(name);
      if (found != items_.end()) expression = *found->second;
      return true;
    }
    case ExpressionKind::PropertyAccess:
      return this->expression(*expression.as<ast::PropertyAccess>()->object);
    case ExpressionKind::Parenthesized:
      return this->expression(*expression.as<ast::Parenthesized>()->inner);
    case ExpressionKind::UnaryOp:
      return this->expression(*expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::NullPredicate:
      return this->expression(*expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::BinaryOp: {
      auto& binary = *expression.as<ast::BinaryOp>();
      return this->expression(*binary.left) && this->expression(*binary.right);
    }
    case ExpressionKind::LabelCheck:
      return this->expression(*expression.as<ast::LabelCheck>()->object);
    case ExpressionKind::StringPredicate: {
      auto& predicate = *expression.as<ast::StringPredicate>();
      return this->expression(*predicate.left) && this->expression(*predicate.right);
    }
    case ExpressionKind::InPredicate: {
      auto& predicate = *expression.as<ast::InPredicate>();
      return this->expression(*predicate.element) && this->expression(*predicate.list);
    }
    case ExpressionKind::IndexAccess: {
      auto& access = *expression.as<ast::IndexAccess>();
      return this->expression(*access.object) && this->expression(*access.index);
    }
    case ExpressionKind::FunctionCall:
      return each(expression.as<ast::FunctionCall>()->arguments);
    case ExpressionKind::List:
      return each(expression.as<ast::ListLiteral>()->items);
    default:
      return scoped(expression);
  }
}

bool Substitution::scoped(ast::Expression& expression) {
  using ast::ExpressionKind;
  const std::size_t outer = locals_.size();
  // Drops the locals a scope bound once its parts are done.
  auto close = [&](bool done) {
    locals_.resize(outer);
    return done;
  };
  switch (expression.kind()) {
    case ExpressionKind::ListComprehension: {
      auto& comprehension = *expression.as<ast::ListComprehension>();
      if (!this->expression(*comprehension.list)) return false;
      return close(bind_local(comprehension.variable) && optional(comprehension.filter) &&
                   optional(comprehension.projection));
    }
    case ExpressionKind::Quantifier: {
      auto& quantifier = *expression.as<ast::QuantifierExpression>();
      if (!this->expression(*quantifier.list)) return false;
      return close(bind_local(quantifier.variable) && this->expression(*quantifier.condition));
    }
    case ExpressionKind::PatternComprehension: {
      auto& comprehension = *expression.as<ast::PatternComprehension>();
      return close(pattern_variable(comprehension.variable) && pattern(comprehension.pattern) &&
                   optional(comprehension.filter) && this->expression(*comprehension.projection));
    }
    case ExpressionKind::PatternPredicate:
      return close(pattern(expression.as<ast::PatternPredicate>()->pattern));
    case ExpressionKind::ExistsSubquery:
      return close(subquery(*expression.as<ast::ExistsSubquery>()->query));
    default:
      return false;
  }
}

bool Substitution::pattern_variable(std::optional<std::string>& name) {
  if (!name) return true;
  if (const Local* local = find_local(*name)) {
    if (local->renamed) name = *local->renamed;
    return true;
  }
  const auto found = items_.find(*name);
  if (found == items_.end()) return bind_local(*name);
  const auto* variable = found->second->as<ast::Variable>();
  if (variable == nullptr) return false;
  locals_.push_back(Local{*name, variable->name});
  name = variable->name;
  return true;
}

bool Substitution::properties(std::optional<ast::Properties>& properties) {
  if (!properties) return true;
  auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  if (map == nullptr) return true;  // a parameter
  return std::ranges::all_of(map->entries.values(),
                             [&](ast::Expression& value) { return expression(value); });
}

bool Substitution::pattern(ast::Pattern& pattern) {
  for (ast::PatternPart& part : pattern.parts) {
    auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
    if (chain == nullptr || !pattern_variable(part.variable) ||
        !pattern_variable(chain->start.variable)) {
      return false;
    }
    for (ast::PatternStep& step : chain->chain) {
      if (!pattern_variable(step.relationship.variable) || !pattern_variable(step.node.variable)) {
        return false;
      }
    }
  }
  // A property map sees the pattern's own variables.
  for (ast::PatternPart& part : pattern.parts) {
    auto& chain = std::get<ast::PatternChain>(part.element.value);
    if (!properties(chain.start.properties)) return false;
    for (ast::PatternStep& step : chain.chain) {
      if (!properties(step.relationship.properties) || !properties(step.node.properties)) {
        return false;
      }
    }
  }
  return true;
}

// The pattern form's body (MATCH clauses, then `RETURN *` or nothing) only.
bool Substitution::subquery(ast::Query& query) {
  if (query.parts.size() != 1) return false;
  std::vector<ast::Clause>& clauses = query.parts.front().clauses;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    ast::Clause& clause = clauses[i];
    if (clause.kind() == ast::ClauseKind::Match ||
        clause.kind() == ast::ClauseKind::OptionalMatch) {
      ast::MatchClause& match = clause.kind() == ast::ClauseKind::Match
                                    ? clause.get<ast::ClauseKind::Match>()
                                    : clause.get<ast::ClauseKind::OptionalMatch>();
      if (!pattern(match.pattern) || (match.where_clause && !expression(*match.where_clause))) {
        return false;
      }
      continue;
    }
    if (clause.kind() != ast::ClauseKind::Return || i + 1 != clauses.size()) return false;
    const ast::Projection& projection = clause.get<ast::ClauseKind::Return>().projection;
    if (!projection.items.is_all() || projection.order_by || projection.skip || projection.limit) {
      return false;
    }
  }
  return true;
}

std::optional<ast::Expression> substituted(const ast::Expression& expression, const Items& items) {
  ast::Expression copy = expression;
  if (!Substitution(items).expression(copy)) return std::nullopt;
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
    if (contains(inlined_reads, name) || !reads_only(item.expression, columns, &names) ||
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
