// Projecting the rows of a MATCH without keeping them. The clause-by-clause run would match
// every row first, then test each against the WHERE, then project: a matching error therefore
// wins over a WHERE error, and a WHERE error over the projection's, which this run keeps by
// testing no further row once the WHERE has failed, projecting no further row once the
// projection has failed, and reporting the match's error first, then the WHERE's.
#include "executor/counted_match.h"

#include <algorithm>

#include "ast/statement.h"
#include "executor/aggregation.h"
#include "executor/chain_matcher.h"
#include "executor/column_names.h"
#include "executor/one_hop_count.h"
#include "executor/projection.h"
#include "executor/projection_stream.h"
#include "executor/read_names.h"
#include "executor/runtime.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// count(*), or count(v) of a variable in `bound`.
bool is_plain_count(const ast::Expression& expression, const std::vector<std::string>& bound) {
  if (expression.kind() == ast::ExpressionKind::CountAll) return true;
  if (expression.kind() != ast::ExpressionKind::FunctionCall) return false;
  const auto& call = *expression.as<ast::FunctionCall>();
  if (call.distinct || !call.namespace_parts.empty() || call.arguments.size() != 1) return false;
  if (unicode_lower(call.name) != "count") return false;
  const ast::Expression& argument = call.arguments.front();
  if (argument.kind() != ast::ExpressionKind::Variable) return false;
  const std::string& name = argument.as<ast::Variable>()->name;
  return std::find(bound.begin(), bound.end(), name) != bound.end();
}

// The names the match's rows must hold for the WHERE and the projection, or none when some
// expression may read more than the names it spells (the rows then hold every column).
std::optional<std::vector<std::string>> names_read(const ast::MatchClause& match,
                                                   const ast::Projection& projection) {
  std::vector<std::string> read;
  bool plain = !match.where_clause || collect_read_names(*match.where_clause, read);
  const bool aggregating = is_aggregating_projection(projection);
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    const ast::Expression& expression = item.expression;
    if (!aggregating || !is_aggregate_expression(expression)) {
      plain = plain && collect_read_names(expression, read);
    } else if (const auto* call = expression.as<ast::FunctionCall>()) {
      for (const ast::Expression& argument : call->arguments) {
        plain = plain && collect_read_names(argument, read);
      }
    }
  }
  // Plain sort keys see the input row under the projected names; grouped ones see only the
  // grouped rows and the scope.
  if (projection.order_by && !aggregating) {
    for (const ast::OrderItem& key : *projection.order_by) {
      plain = plain && collect_read_names(key.expression, read);
    }
  }
  if (!plain) return std::nullopt;
  return read;
}

// The projection fed from the matcher row by row. Errors keep the clause-by-clause
// precedence: the match's, then the WHERE's, then the projection's. The scope takes the first
// row that passes the WHERE, as the clause loop gives it the MATCH's first row. When the
// projection gives up, the scope is emptied again and the query runs clause by clause.
std::optional<Result<QueryRows>> streamed_match(StatementRuntime& runtime,
                                                const ast::MatchClause& match,
                                                const ast::Projection& projection) {
  std::unique_ptr<ProjectionStream> stream =
      make_projection_stream(runtime, projection, projection.distinct);
  if (stream == nullptr) return std::nullopt;
  const ast::PatternPart& part = match.pattern.parts.front();
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                       input_frame);
  const std::optional<std::vector<std::string>> read = names_read(match, projection);
  // The matcher tests the WHERE before it builds a row.
  std::optional<CompiledExpression> where;
  if (match.where_clause) matcher.filter(where.emplace(*match.where_clause, runtime));
  bool any_passed = false;
  bool projecting = true;
  Result<std::size_t> matched = 0;
  if (stream->reads_matches()) {
    // The projection reads each match itself: no row is built for it.
    matched = matcher.stream_matches([&]() {
      if (!any_passed) {
        runtime.scope().replace_with_row(matcher.full_row());
        any_passed = true;
      }
      if (projecting) projecting = stream->add_match(matcher);
    });
  } else {
    const ChainMatcher::RowVisitor visit = [&](const Row& row) {
      if (!any_passed) {
        runtime.scope().replace_with_row(read ? matcher.full_row() : row);
        any_passed = true;
      }
      if (projecting) projecting = stream->add(row);
    };
    matched = matcher.stream(&visit, read ? &*read : nullptr);
  }
  if (!matched) return std::unexpected(std::move(matched.error()));
  if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
  if (stream->gave_up()) {
    runtime.scope().replace_with_row(unit);
    return std::nullopt;
  }
  auto finished = stream->finish(nullptr);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(explicit_items(projection));
  result.rows = std::move(*finished);
  return result;
}

}  // namespace

std::optional<Result<QueryRows>> try_counted_match(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query) {
  if (query.clauses.size() != 2 || query.clauses[0].kind() != ast::ClauseKind::Match ||
      query.clauses[1].kind() != ast::ClauseKind::Return) {
    return std::nullopt;
  }
  const auto& match = query.clauses[0].get<ast::ClauseKind::Match>();
  const ast::Projection& projection = query.clauses[1].get<ast::ClauseKind::Return>().projection;
  if (match.pattern.parts.size() != 1 ||
      match.pattern.parts.front().element.kind() != ast::PatternElementKind::Chain) {
    return std::nullopt;
  }
  if (projection.has_star || is_star_only(projection)) return std::nullopt;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  bool grouped = false;
  bool counted = false;
  for (const ast::ProjectionItem& item : items) {
    if (is_plain_count(item.expression, bound)) {
      counted = true;
    } else if (is_aggregate_expression(item.expression)) {
      return streamed_match(runtime, match, projection);
    } else {
      grouped = true;
    }
  }
  if (!counted || grouped || projection.distinct || projection.order_by || projection.skip ||
      projection.limit) {
    return streamed_match(runtime, match, projection);
  }

  const ast::PatternPart& part = match.pattern.parts.front();
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                       input_frame);
  std::size_t passed = 0;
  Result<std::size_t> matched = 0;
  if (auto counted_in_place = count_one_hop(runtime, match)) {
    if (!*counted_in_place) return std::unexpected(std::move(counted_in_place->error()));
    passed = **counted_in_place;
  } else if (match.where_clause) {
    // The matcher tests the WHERE on each match before any row is built.
    const CompiledExpression where(*match.where_clause, runtime);
    matcher.filter(where);
    matched = matcher.stream_matches([&]() { ++passed; });
  } else {
    matched = matcher.stream(nullptr);
    if (matched) passed = *matched;
  }
  if (!matched) return std::unexpected(std::move(matched.error()));
  if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));

  // One row of counts, laid out as the aggregating projection lays out its items.
  std::vector<std::string> names;
  std::vector<std::size_t> slots;
  for (const ast::ProjectionItem& item : items) {
    slots.push_back(slot_of_column(names, projection_item_name(item)));
  }
  Row row{std::make_shared<const ColumnSchema>(std::move(names)), {}};
  row.values.resize(row.schema->size());
  for (std::size_t slot : slots)
    row.values[slot] = Value::integer(static_cast<std::int64_t>(passed));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows.push_back(std::move(row));
  return result;
}

}  // namespace tarn
