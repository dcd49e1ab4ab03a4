// Folding a pass-through WITH into its MATCH, and the rows of a WITH right after a MATCH.
#include "executor/with_pipeline.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/column_names.h"
#include "executor/counted_match.h"
#include "executor/projection.h"
#include "executor/runtime.h"

namespace tarn {
namespace {

// Deeper expressions are left unfolded rather than walked.
constexpr int kMaxWalkDepth = 64;

// Adds every name `expression` may look up in its frame (for `v.key` also the column name an
// unaliased projection of it makes) and says whether that is all it reads: functions see only
// their arguments, but subqueries, comprehensions and pattern predicates bind or reach further.
bool names_read(const ast::Expression& expression, std::vector<std::string>& names, int depth) {
  using ast::ExpressionKind;
  if (++depth > kMaxWalkDepth) return false;
  auto all = [&](const auto&... parts) { return (names_read(*parts, names, depth) && ...); };
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::Variable:
      names.push_back(expression.as<ast::Variable>()->name);
      return true;
    case ExpressionKind::PropertyAccess: {
      const auto& access = *expression.as<ast::PropertyAccess>();
      if (const auto* variable = access.object->as<ast::Variable>()) {
        names.push_back(variable->name + "." + access.key);
      }
      return all(access.object);
    }
    case ExpressionKind::Parenthesized:
      return all(expression.as<ast::Parenthesized>()->inner);
    case ExpressionKind::UnaryOp:
      return all(expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::NullPredicate:
      return all(expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::LabelCheck:
      return all(expression.as<ast::LabelCheck>()->object);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return all(binary.left, binary.right);
    }
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      return all(predicate.left, predicate.right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      return all(predicate.element, predicate.list);
    }
    case ExpressionKind::IndexAccess: {
      const auto& access = *expression.as<ast::IndexAccess>();
      return all(access.object, access.index);
    }
    case ExpressionKind::FunctionCall:
      return std::all_of(
          expression.as<ast::FunctionCall>()->arguments.begin(),
          expression.as<ast::FunctionCall>()->arguments.end(),
          [&](const ast::Expression& argument) { return names_read(argument, names, depth); });
    case ExpressionKind::List: {
      const auto& items = expression.as<ast::ListLiteral>()->items;
      return std::all_of(items.begin(), items.end(), [&](const ast::Expression& item) {
        return names_read(item, names, depth);
      });
    }
    default:
      return false;
  }
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether every name `expression` reads is in `allowed`, or is `v.key` of a kept variable.
bool reads_only(const ast::Expression& expression, const std::vector<std::string>& allowed,
                const std::vector<std::string>& kept) {
  std::vector<std::string> names;
  if (!names_read(expression, names, 0)) return false;
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    if (contains(allowed, name)) return true;
    const std::size_t dot = name.find('.');
    return dot != std::string::npos && contains(kept, name.substr(0, dot));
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

// Whether the RETURN reads the same in both forms (see the header).
bool return_reads_kept(const ast::Projection& projection, const std::vector<std::string>& kept,
                       const std::vector<std::string>& bound) {
  if (projection.has_star || is_star_only(projection)) return false;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  // Columns a sort key may name; one named as a dropped variable is left alone.
  std::vector<std::string> columns;
  for (const ast::ProjectionItem& item : items) {
    std::string name = projection_item_name(item);
    if (contains(bound, name) && !contains(kept, name)) return false;
    columns.push_back(std::move(name));
  }
  for (const ast::ProjectionItem& item : items) {
    if (!reads_only(item.expression, kept, kept)) return false;
  }
  const std::vector<std::string> none;
  for (const std::optional<ast::Expression>* window : {&projection.skip, &projection.limit}) {
    if (*window && !reads_only(**window, none, none)) return false;
  }
  if (!projection.order_by) return true;
  // Grouped sort keys see the grouped rows and the scope beneath them; plain ones see each row.
  const bool grouped = is_aggregating_projection(projection);
  std::vector<std::string> sortable = columns;
  if (!grouped) sortable.insert(sortable.end(), kept.begin(), kept.end());
  for (const ast::OrderItem& key : *projection.order_by) {
    if (!reads_only(key.expression, sortable, grouped ? none : kept)) return false;
  }
  return true;
}

}  // namespace

std::optional<ast::SingleQuery> fold_pass_through_with(const ast::SingleQuery& query) {
  if (query.clauses.size() != 3 || query.clauses[0].kind() != ast::ClauseKind::Match ||
      query.clauses[1].kind() != ast::ClauseKind::With ||
      query.clauses[2].kind() != ast::ClauseKind::Return) {
    return std::nullopt;
  }
  const auto& match = query.clauses[0].get<ast::ClauseKind::Match>();
  const auto& with = query.clauses[1].get<ast::ClauseKind::With>();
  const auto& projection = query.clauses[2].get<ast::ClauseKind::Return>().projection;
  if (match.where_clause && with.where_clause) return std::nullopt;
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  const std::optional<std::vector<std::string>> kept = kept_variables(with.projection, bound);
  if (!kept || !return_reads_kept(projection, *kept, bound)) return std::nullopt;

  ast::MatchClause folded_match = match;
  if (with.where_clause) folded_match.where_clause = with.where_clause;
  ast::SingleQuery folded;
  folded.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(folded_match)));
  folded.clauses.push_back(query.clauses[2]);
  return folded;
}

std::optional<Result<std::vector<Row>>> first_with_rows(StatementRuntime& runtime,
                                                        const ast::MatchClause& match,
                                                        const ast::WithClause& with) {
  const ast::Projection& projection = with.projection;
  if (projection.has_star || is_star_only(projection)) return std::nullopt;
  if (with.where_clause) {
    if (!is_aggregating_projection(projection)) return std::nullopt;
    std::vector<std::string> columns;
    for (const ast::ProjectionItem& item : explicit_items(projection)) {
      columns.push_back(projection_item_name(item));
    }
    if (!reads_only(*with.where_clause, columns, columns)) return std::nullopt;
  }
  std::optional<Result<QueryRows>> projected = try_counted_projection(runtime, match, projection);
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
