// WITH: a projection, optionally followed by a WHERE over the projected rows.
#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"

namespace tarn {

ClauseRows filter_grouped_rows(StatementRuntime& runtime, const ast::Expression& where,
                               std::vector<Row> rows) {
  ExpressionEvaluator& evaluator = runtime.evaluator();
  const Frame base(runtime.scope());
  std::vector<Row> kept;
  for (Row& row : rows) {
    const Frame frame(base, row);
    auto test = evaluator.evaluate(where, frame);
    if (!test) return std::unexpected(std::move(test.error()));
    if (is_truthy(*test)) kept.push_back(std::move(row));
  }
  return kept;
}

ClauseRows execute_with_clause(StatementRuntime& runtime, const ast::WithClause& clause,
                               std::vector<Row> rows) {
  const ast::Projection& projection = clause.projection;
  if (!clause.where_clause) return execute_projection(runtime, projection, rows);
  ExpressionEvaluator& evaluator = runtime.evaluator();
  const ast::Expression& where = *clause.where_clause;
  const Frame base(runtime.scope());

  if (is_aggregating_projection(projection)) {
    auto projected = execute_projection(runtime, projection, rows);
    if (!projected) return projected;
    return filter_grouped_rows(runtime, where, std::move(*projected));
  }

  // The test also sees the input row each projected row came from, so it may use names the
  // projection dropped. Without ORDER BY, SKIP and LIMIT, DISTINCT waits until after the test;
  // with any of them the projection runs whole (DISTINCT included) and the test comes last,
  // each row tested against its own input row.
  const bool pages = projection.order_by || projection.skip || projection.limit;
  std::vector<std::uint32_t> sources;
  ProjectionOptions options;
  options.withhold_distinct = !pages;
  options.sources = &sources;
  auto projected = execute_projection(runtime, projection, rows, options);
  if (!projected) return projected;
  std::vector<Row> kept;
  for (std::size_t i = 0; i < projected->size(); ++i) {
    const Frame input_frame(base, rows[sources[i]]);
    const Frame frame(input_frame, (*projected)[i]);
    auto test = evaluator.evaluate(where, frame);
    if (!test) return std::unexpected(std::move(test.error()));
    if (is_truthy(*test)) kept.push_back(std::move((*projected)[i]));
  }
  if (projection.distinct && !pages) {
    if (auto deduped = dedup_rows(kept); !deduped) return std::unexpected(deduped.error());
  }
  return kept;
}

}  // namespace tarn
