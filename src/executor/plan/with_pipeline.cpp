// Folding a pass-through WITH into its MATCH, and the rows of a WITH right after a MATCH.
#include "executor/plan/with_pipeline.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/debug_text.h"
#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/match/counted_match.h"
#include "executor/plan/match_with_return.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether every name `expression` reads is in `allowed`, or is `v.key` of a kept variable, and
// every variable a pattern in it names is in `allowed` or, given `bound` (the names either form
// of the query may bind), in neither form's rows: it is then matched afresh in both.
bool reads_only(const ast::Expression& expression, const std::vector<std::string>& allowed,
                const std::vector<std::string>& kept,
                const std::vector<std::string>* bound = nullptr) {
  std::vector<std::string> names;
  std::vector<std::string> matched;
  if (!collect_read_names(expression, names, ReadWalk::WithScopes, &matched)) return false;
  return std::ranges::all_of(names,
                             [&](const std::string& name) {
                               if (contains(allowed, name)) return true;
                               const std::size_t dot = name.find('.');
                               return dot != std::string::npos &&
                                      contains(kept, name.substr(0, dot));
                             }) &&
         std::ranges::all_of(matched, [&](const std::string& name) {
           return contains(allowed, name) || (bound != nullptr && !contains(*bound, name));
         });
}

// The variables the WITH keeps, each a pattern variable named once as itself; none when the
// WITH does anything more than pass them on.
std::optional<std::vector<std::string>> kept_variables(const ast::Projection& projection,
                                                       const std::vector<std::string>& bound) {
  if (projection.distinct || projection.has_star || projection.order_by || projection.skip ||
      projection.limit) {
    return std::nullopt;
  }
  if (projection.items.is_all()) return bound;
  std::vector<std::string> kept;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    const auto* variable = item.expression.as<ast::Variable>();
    if (variable == nullptr || (item.alias && *item.alias != variable->name) ||
        !contains(bound, variable->name) || contains(kept, variable->name)) {
      return std::nullopt;
    }
    kept.push_back(variable->name);
  }
  return kept;
}

// Adds every name a MATCH between the WITH and the RETURN binds or may read; false when it may
// read more than it spells.
bool match_mentions(const ast::MatchClause& match, std::vector<std::string>& names) {
  for (const ast::PatternPart& part : match.pattern.parts) {
    if (part.variable) names.push_back(*part.variable);
    if (part.element.kind() != ast::PatternElementKind::Chain) return false;
    const auto& chain = std::get<ast::PatternChain>(part.element.value);
    if (chain.start.variable) names.push_back(*chain.start.variable);
    if (!collect_property_map_reads(chain.start.properties, names)) return false;
    for (const ast::PatternStep& step : chain.chain) {
      if (step.relationship.variable) names.push_back(*step.relationship.variable);
      if (step.node.variable) names.push_back(*step.node.variable);
      if (!collect_property_map_reads(step.relationship.properties, names) ||
          !collect_property_map_reads(step.node.properties, names)) {
        return false;
      }
    }
  }
  return !match.where_clause ||
         collect_read_names(*match.where_clause, names, ReadWalk::WithScopes);
}

}  // namespace

bool later_aggregate_arguments_read_nothing(const ast::Expression& expression) {
  const auto* call = without_brackets(expression).as<ast::FunctionCall>();
  if (call == nullptr || !is_aggregate_expression(expression)) return true;
  const std::vector<std::string> none;
  for (std::size_t i = 1; i < call->arguments.size(); ++i) {
    if (!reads_only(call->arguments[i], none, none)) return false;
  }
  return true;
}

bool return_reads_kept(const ast::Projection& projection, const std::vector<std::string>& visible,
                       const std::vector<std::string>& dropped) {
  if (projection.has_star || is_star_only(projection)) return false;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  const std::vector<std::string> none;
  // What either form's rows may bind: a pattern in an expression matches afresh any other name.
  std::vector<std::string> bound = visible;
  bound.insert(bound.end(), dropped.begin(), dropped.end());
  // Columns a sort key may name; one named as a dropped variable is left alone.
  std::vector<std::string> columns;
  for (const ast::ProjectionItem& item : items) {
    std::string name = projection_item_name(item);
    if (contains(dropped, name)) return false;
    columns.push_back(std::move(name));
  }
  for (const ast::ProjectionItem& item : items) {
    if (!reads_only(item.expression, visible, visible, &bound) ||
        !later_aggregate_arguments_read_nothing(item.expression)) {
      return false;
    }
  }
  for (const std::optional<ast::Expression>* window : {&projection.skip, &projection.limit}) {
    if (*window && !reads_only(**window, none, none)) return false;
  }
  if (!projection.order_by) return true;
  // Grouped sort keys see the grouped rows and the scope beneath them; plain ones see each row.
  const bool grouped = is_aggregating_projection(projection);
  std::vector<std::string> sortable = columns;
  if (!grouped) sortable.insert(sortable.end(), visible.begin(), visible.end());
  for (const ast::OrderItem& key : *projection.order_by) {
    if (!reads_only(key.expression, sortable, grouped ? none : visible, &bound)) return false;
  }
  return true;
}

std::optional<ast::SingleQuery> fold_pass_through_with(const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  if (clauses.size() < 3 || clauses[0].kind() != ast::ClauseKind::Match ||
      clauses[1].kind() != ast::ClauseKind::With ||
      clauses.back().kind() != ast::ClauseKind::Return) {
    return std::nullopt;
  }
  const ast::MatchClause& match = clauses[0].get<ast::ClauseKind::Match>();
  const ast::WithClause& with = clauses[1].get<ast::ClauseKind::With>();
  if (match.where_clause && with.where_clause) return std::nullopt;
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  const std::optional<std::vector<std::string>> kept = kept_variables(with.projection, bound);
  if (!kept) return std::nullopt;
  std::vector<std::string> dropped;
  for (const std::string& name : bound) {
    if (!contains(*kept, name)) dropped.push_back(name);
  }
  // The reading clauses between see the same rows in both forms where none of them names a
  // dropped variable (which the MATCH's rows would still bind).
  std::vector<std::string> visible = *kept;
  // The clause whose projection must read the same in both forms: the RETURN, or a WITH met
  // first (the clauses after it see only its columns, the same in both forms).
  const ast::Projection* reader = &clauses.back().get<ast::ClauseKind::Return>().projection;
  for (std::size_t i = 2; i + 1 < clauses.size(); ++i) {
    if (clauses[i].kind() == ast::ClauseKind::With) {
      const ast::WithClause& later = clauses[i].get<ast::ClauseKind::With>();
      reader = &later.projection;
      // Its WHERE sees its columns and, past them, the row it was made from.
      std::vector<std::string> seen = visible;
      for (const ast::ProjectionItem& item : explicit_items(later.projection)) {
        seen.push_back(projection_item_name(item));
      }
      std::vector<std::string> either = visible;
      either.insert(either.end(), dropped.begin(), dropped.end());
      if (later.where_clause && !reads_only(*later.where_clause, seen, seen, &either)) {
        return std::nullopt;
      }
      break;
    }
    const ast::MatchClause* between = clauses[i].match();
    if (between == nullptr) return std::nullopt;
    std::vector<std::string> mentioned;
    const bool spelled = match_mentions(*between, mentioned);
    if (!dropped.empty() &&
        (!spelled || std::ranges::any_of(mentioned, [&](const std::string& name) {
          return contains(dropped, name);
        }))) {
      return std::nullopt;
    }
    for (std::string& name : ast::collect_pattern_variables(between->pattern)) {
      visible.push_back(std::move(name));
    }
  }
  if (!return_reads_kept(*reader, visible, dropped)) {
    return std::nullopt;
  }

  ast::MatchClause folded_match = match;
  if (with.where_clause) folded_match.where_clause = with.where_clause;
  ast::SingleQuery folded;
  folded.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(folded_match)));
  folded.clauses.insert(folded.clauses.end(), clauses.begin() + 2, clauses.end());
  return folded;
}

std::optional<ast::SingleQuery> drop_repeating_with(const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  for (std::size_t i = 1; i < clauses.size(); ++i) {
    if (clauses[i - 1].kind() != ast::ClauseKind::With ||
        clauses[i].kind() != ast::ClauseKind::With) {
      continue;
    }
    const ast::Projection& earlier = clauses[i - 1].get<ast::ClauseKind::With>().projection;
    const ast::WithClause& with = clauses[i].get<ast::ClauseKind::With>();
    const ast::Projection& repeat = with.projection;
    if (earlier.items.is_all() || earlier.has_star || repeat.items.is_all() || repeat.has_star ||
        repeat.distinct || with.where_clause || repeat.order_by || repeat.skip || repeat.limit) {
      continue;
    }
    const std::vector<ast::ProjectionItem>& columns = explicit_items(earlier);
    const std::vector<ast::ProjectionItem>& items = explicit_items(repeat);
    const auto repeats = [&](std::size_t j) {
      const auto* variable = items[j].expression.as<ast::Variable>();
      const std::string column = projection_item_name(columns[j]);
      return variable != nullptr && variable->name == column &&
             projection_item_name(items[j]) == column;
    };
    if (items.size() != columns.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < items.size() && same; ++j) same = repeats(j);
    if (!same) continue;
    ast::SingleQuery dropped;
    dropped.clauses.insert(dropped.clauses.end(), clauses.begin(),
                           clauses.begin() + static_cast<std::ptrdiff_t>(i));
    dropped.clauses.insert(dropped.clauses.end(),
                           clauses.begin() + static_cast<std::ptrdiff_t>(i) + 1, clauses.end());
    return dropped;
  }
  return std::nullopt;
}

namespace {

// The node variables of the pattern's chains: a property of one never fails.
std::vector<std::string> node_variables(const ast::Pattern& pattern) {
  std::vector<std::string> names;
  for (const ast::PatternPart& part : pattern.parts) {
    if (part.element.kind() != ast::PatternElementKind::Chain) continue;
    const auto& chain = std::get<ast::PatternChain>(part.element.value);
    if (chain.start.variable) names.push_back(*chain.start.variable);
    for (const ast::PatternStep& step : chain.chain) {
      if (step.node.variable) names.push_back(*step.node.variable);
    }
  }
  return names;
}

// A non-negative Integer constant, or absent: SKIP and LIMIT that cannot fail.
bool is_plain_window(const StatementRuntime& runtime, const std::optional<ast::Expression>& bound) {
  if (!bound) return true;
  const std::optional<Value> value = statement_constant(runtime, *bound);
  return value && value->as_integer() != nullptr && *value->as_integer() >= 0;
}

// What a RETURN over the WITH's rows reads: its columns, and which of them hold nodes.
struct WithColumns {
  std::vector<std::string> names;
  std::vector<std::string> nodes;
  std::vector<std::string> node_variables;  // the pattern variable each node column holds
};

// `expression` when it cannot fail over the WITH's rows: a column, a property of a node
// column, or a constant, in brackets or not. Null otherwise.
const ast::Expression* safe_over(const ast::Expression& written, const WithColumns& with) {
  const ast::Expression& expression = without_brackets(written);
  if (const auto* variable = expression.as<ast::Variable>()) {
    return contains(with.names, variable->name) ? &expression : nullptr;
  }
  if (const auto* access = expression.as<ast::PropertyAccess>()) {
    const auto* object = without_brackets(*access->object).as<ast::Variable>();
    return object != nullptr && contains(with.nodes, object->name) ? &expression : nullptr;
  }
  const ast::ExpressionKind kind = expression.kind();
  return kind == ast::ExpressionKind::Literal || kind == ast::ExpressionKind::Parameter
             ? &expression
             : nullptr;
}

// Makes `key`, a property of a node column, a hidden grouping item of `with` (the first), under
// a name no query spells, and sorts by that column instead: a node's property is the same for
// every row of its group, so the groups and their order stay. The name, the `hidden`th.
std::string group_on_sort_property(ast::WithClause& with, ast::OrderItem& key,
                                   const WithColumns& columns, std::size_t& hidden) {
  std::string name = " sort key " + std::to_string(hidden++);
  // The WITH's items see the pattern's variables, not its columns' names.
  auto& access = *without_brackets(key.expression).as<ast::PropertyAccess>();
  const std::string& column = without_brackets(*access.object).as<ast::Variable>()->name;
  const auto node = std::find(columns.nodes.begin(), columns.nodes.end(), column);
  ast::Expression grouped = ast::PropertyAccess{
      ast::Expression(ast::Variable{columns.node_variables[node - columns.nodes.begin()]}),
      access.key};
  auto& items = std::get<ast::ProjectionItems::Explicit>(with.projection.items.value);
  items.items.insert(items.items.begin(),
                     ast::ProjectionItem{std::move(grouped), name, std::nullopt});
  key.expression = ast::Variable{name};
  return name;
}

// The WITH's columns, and which of them hold a node of `match`'s pattern as itself.
WithColumns with_columns(const ast::MatchClause& match, const ast::Projection& grouped) {
  WithColumns columns;
  const std::vector<std::string> pattern_nodes = node_variables(match.pattern);
  for (const ast::ProjectionItem& item : explicit_items(grouped)) {
    columns.names.push_back(projection_item_name(item));
    const auto* variable = item.expression.as<ast::Variable>();
    if (variable != nullptr && contains(pattern_nodes, variable->name)) {
      columns.nodes.push_back(columns.names.back());
      columns.node_variables.push_back(variable->name);
    }
  }
  return columns;
}

}  // namespace

std::optional<ast::SingleQuery> group_sort_properties(const ast::SingleQuery& query) {
  const std::optional<MatchWithReturn> shape = match_with_return(query);
  if (!shape) return std::nullopt;
  const ast::WithClause& with = shape->with;
  const ast::Projection& grouped = with.projection;
  if (with.where_clause || grouped.distinct || grouped.has_star || is_star_only(grouped) ||
      !grouped.order_by || !is_aggregating_projection(grouped) || shape->projection.has_star ||
      is_star_only(shape->projection)) {
    return std::nullopt;
  }
  const WithColumns columns = with_columns(shape->match, grouped);
  ast::WithClause hidden_keys = with;
  std::size_t hidden = 0;
  for (const ast::ProjectionItem& item : explicit_items(grouped)) {
    if (item.alias && item.alias->starts_with(" sort key ")) ++hidden;
  }
  bool changed = false;
  for (ast::OrderItem& key : *hidden_keys.projection.order_by) {
    if (sort_key_repeats_item(grouped, key.expression)) continue;
    const auto* access = without_brackets(key.expression).as<ast::PropertyAccess>();
    const auto* object =
        access != nullptr ? without_brackets(*access->object).as<ast::Variable>() : nullptr;
    if (object == nullptr || !contains(columns.nodes, object->name)) continue;
    group_on_sort_property(hidden_keys, key, columns, hidden);
    changed = true;
  }
  if (!changed) return std::nullopt;
  ast::SingleQuery result;
  result.clauses.push_back(query.clauses[0]);
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::With>(std::move(hidden_keys)));
  result.clauses.push_back(query.clauses[2]);
  return result;
}

std::optional<ast::SingleQuery> push_return_window_into_with(const StatementRuntime& runtime,
                                                             const ast::SingleQuery& query) {
  const std::optional<MatchWithReturn> shape = match_with_return(query);
  if (!shape) return std::nullopt;
  const ast::MatchClause& match = shape->match;
  const ast::WithClause& with = shape->with;
  const ast::Projection& grouped = with.projection;
  const ast::Projection& projection = shape->projection;
  if (with.where_clause || grouped.distinct || grouped.has_star || grouped.order_by ||
      grouped.skip || grouped.limit || !is_aggregating_projection(grouped)) {
    return std::nullopt;
  }
  if (projection.distinct || projection.has_star || is_star_only(projection) ||
      !projection.order_by || is_aggregating_projection(projection) ||
      !is_plain_window(runtime, projection.skip) || !is_plain_window(runtime, projection.limit)) {
    return std::nullopt;
  }
  const WithColumns columns = with_columns(match, grouped);
  // Each item of the RETURN, by the name its sort keys see it under.
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::string> item_names;
  for (const ast::ProjectionItem& item : items) {
    if (safe_over(item.expression, columns) == nullptr) return std::nullopt;
    item_names.push_back(projection_item_name(item));
  }
  auto item_named = [&](const std::string& name) -> const ast::Expression* {
    const auto found = std::find(item_names.begin(), item_names.end(), name);
    return found == item_names.end() ? nullptr : &items[found - item_names.begin()].expression;
  };

  ast::WithClause pushed = with;
  std::vector<ast::OrderItem> order;
  std::size_t hidden = 0;
  for (const ast::OrderItem& key : *projection.order_by) {
    // A sort key sees the RETURN's items first, then the WITH's columns.
    const ast::Expression* sorted = &without_brackets(key.expression);
    if (const auto* variable = sorted->as<ast::Variable>()) {
      if (const ast::Expression* item = item_named(variable->name)) sorted = item;
    } else if (const auto* access = sorted->as<ast::PropertyAccess>()) {
      const auto* object = without_brackets(*access->object).as<ast::Variable>();
      if (object == nullptr) return std::nullopt;
      const ast::Expression* item = item_named(object->name);
      if (item != nullptr && without_brackets(*item).as<ast::Variable>() == nullptr) {
        return std::nullopt;
      }
      if (item != nullptr) {
        // `alias.key` of an item that names a column reads that column's property.
        ast::Expression renamed = ast::PropertyAccess{without_brackets(*item), access->key};
        if (safe_over(renamed, columns) == nullptr) return std::nullopt;
        order.push_back(ast::OrderItem{std::move(renamed), key.direction});
        continue;
      }
    }
    const ast::Expression* safe = safe_over(*sorted, columns);
    if (safe == nullptr) return std::nullopt;
    order.push_back(ast::OrderItem{*safe, key.direction});
  }
  // Each hidden key's name, by the text of the property it holds.
  std::vector<std::pair<std::string, std::string>> hidden_keys;
  for (ast::OrderItem& key : order) {
    if (key.expression.kind() != ast::ExpressionKind::PropertyAccess) continue;
    std::string text = ast::debug_text(key.expression);
    hidden_keys.emplace_back(std::move(text), group_on_sort_property(pushed, key, columns, hidden));
  }
  pushed.projection.order_by = std::move(order);
  pushed.projection.skip = projection.skip;
  pushed.projection.limit = projection.limit;
  ast::ReturnClause rest{projection};
  // An item that is a hidden key's property reads that column, the same value for every row
  // of its group, so the node need not be read again (nor made, where nothing else reads it).
  for (ast::ProjectionItem& item :
       std::get<ast::ProjectionItems::Explicit>(rest.projection.items.value).items) {
    const std::string text = ast::debug_text(without_brackets(item.expression));
    for (const auto& [property, name] : hidden_keys) {
      if (property != text) continue;
      item.alias = projection_item_name(item);
      item.expression = ast::Variable{name};
      break;
    }
  }
  rest.projection.order_by.reset();
  rest.projection.skip.reset();
  rest.projection.limit.reset();

  ast::SingleQuery result;
  result.clauses.push_back(query.clauses[0]);
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::With>(std::move(pushed)));
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::Return>(std::move(rest)));
  return result;
}

bool with_rows_may_come_from_match(const ast::WithClause& with) {
  const ast::Projection& projection = with.projection;
  if (projection.has_star || is_star_only(projection)) return false;
  if (!with.where_clause) return true;
  if (!is_aggregating_projection(projection)) return false;
  std::vector<std::string> columns;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    columns.push_back(projection_item_name(item));
  }
  return reads_only(*with.where_clause, columns, columns);
}

std::vector<std::string> columns_unread_after_with(const ast::SingleQuery& query,
                                                   std::size_t with_at) {
  std::vector<std::string> read;
  bool plain = true;
  auto reads = [&](const std::optional<ast::Expression>& expression) {
    plain = plain && (!expression || collect_read_names(*expression, read, ReadWalk::WithScopes));
  };
  auto reads_window = [&](const ast::Projection& projection) {
    if (projection.order_by) {
      for (const ast::OrderItem& key : *projection.order_by) reads(key.expression);
    }
    reads(projection.skip);
    reads(projection.limit);
  };
  const ast::WithClause& with = query.clauses[with_at].get<ast::ClauseKind::With>();
  reads(with.where_clause);
  reads_window(with.projection);
  for (std::size_t i = with_at + 1; i < query.clauses.size() && plain; ++i) {
    const ast::Clause& clause = query.clauses[i];
    const ast::Projection* projection = nullptr;
    if (clause.kind() == ast::ClauseKind::With) {
      projection = &clause.get<ast::ClauseKind::With>().projection;
      reads(clause.get<ast::ClauseKind::With>().where_clause);
    } else if (clause.kind() == ast::ClauseKind::Return) {
      projection = &clause.get<ast::ClauseKind::Return>().projection;
    }
    if (projection == nullptr || projection->has_star || is_star_only(*projection)) return {};
    for (const ast::ProjectionItem& item : explicit_items(*projection)) reads(item.expression);
    reads_window(*projection);
  }
  if (!plain) return {};
  std::vector<std::string> unread;
  for (const ast::ProjectionItem& item : explicit_items(with.projection)) {
    std::string name = projection_item_name(item);
    const bool dotted = std::any_of(read.begin(), read.end(), [&](const std::string& r) {
      return r.size() > name.size() && r.starts_with(name) && r[name.size()] == '.';
    });
    if (!contains(read, name) && !dotted) unread.push_back(std::move(name));
  }
  return unread;
}

std::optional<Result<std::vector<Row>>> first_with_rows(StatementRuntime& runtime,
                                                        const CountedPlan& plan,
                                                        const ast::MatchClause& match,
                                                        const ast::WithClause& with,
                                                        const std::vector<std::string>& unread) {
  return with_rows_from_projection(
      runtime, with, run_counted_projection(runtime, plan, match, with.projection, unread));
}

std::optional<Result<std::vector<Row>>> with_rows_from_projection(
    StatementRuntime& runtime, const ast::WithClause& with,
    std::optional<Result<QueryRows>> projected) {
  if (!projected) return std::nullopt;
  if (!*projected) return std::unexpected(std::move(projected->error()));
  if ((*projected)->rows.empty()) {
    // The reference starts again from an empty scope, whatever the road left in it.
    runtime.scope().replace_with_row(Row{empty_schema(), {}});
    return std::nullopt;
  }
  std::vector<Row> rows = std::move((*projected)->rows);
  if (!with.where_clause) return rows;
  return filter_grouped_rows(runtime, *with.where_clause, std::move(rows));
}

}  // namespace tarn
