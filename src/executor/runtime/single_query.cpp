// The clause loop: runs the clauses in text order over materialised rows, starting from one
// empty row, along the roads the part's plan chose (plan/planner.h). RETURN is deferred: only
// the last one counts, projected after every clause has run.
#include "executor/runtime/single_query.h"

#include "ast/statement.h"
#include "executor/match/counted_match.h"
#include "executor/plan/planner.h"
#include "executor/plan/with_pipeline.h"
#include "executor/runtime/runtime.h"

namespace tarn {

namespace {

// One run of the part along its plan, in a scope of its own. `reruns_on_error` tells whether an
// error of this run stands only once the part as written meets it.
Result<QueryRows> run_part(StatementRuntime& runtime, const ast::SingleQuery& written,
                           const Frame* outer, bool may_rerun, bool& reruns_on_error) {
  Scope scope(outer);
  const StatementRuntime::ScopeEntry entered(runtime, scope);
  // The plan says which road each clause takes; with no rule allowed, every clause runs here.
  const PartPlan plan = plan_part(runtime, written, may_rerun);
  reruns_on_error = plan.reruns_on_error;
  const ast::SingleQuery& query = *plan.query;
  if (plan.counted_match) {
    if (auto counted = run_counted_projection(
            runtime, *plan.counted_match, query.clauses[0].get<ast::ClauseKind::Match>(),
            query.clauses[1].get<ast::ClauseKind::Return>().projection)) {
      return std::move(*counted);
    }
  }
  std::vector<Row> rows = unit_rows();
  const ast::ReturnClause* saved_return = nullptr;
  bool call_seen = false;

  for (std::size_t i = 0; i < query.clauses.size(); ++i) {
    const ast::Clause& clause = query.clauses[i];
    if (i == 0 && plan.first_with_rows) {
      if (auto projected = first_with_rows(
              runtime, *plan.first_with_rows, clause.get<ast::ClauseKind::Match>(),
              query.clauses[1].get<ast::ClauseKind::With>(), plan.unread_with_columns)) {
        if (!*projected) return std::unexpected(std::move(projected->error()));
        rows = std::move(**projected);
        if (!rows.empty()) scope.replace_with_row(rows.front());
        ++i;
        continue;
      }
    }
    if (i == 0 && plan.start_node_ids_into_with) {
      const ast::WithClause& with = query.clauses[2].get<ast::ClauseKind::With>();
      if (auto projected = with_rows_from_projection(
              runtime, with,
              optional_match_over_start_nodes(
                  runtime, clause.get<ast::ClauseKind::Match>(),
                  query.clauses[1].get<ast::ClauseKind::OptionalMatch>(), with.projection,
                  plan.hop_batches, plan.start_aggregates, plan.unread_with_columns))) {
        if (!*projected) return std::unexpected(std::move(projected->error()));
        rows = std::move(**projected);
        if (!rows.empty()) scope.replace_with_row(rows.front());
        i += 2;
        continue;
      }
    } else if (i == 0 && plan.start_node_ids) {
      if (auto streamed = optional_match_over_start_nodes(
              runtime, clause.get<ast::ClauseKind::Match>(),
              query.clauses[1].get<ast::ClauseKind::OptionalMatch>(),
              query.clauses[2].get<ast::ClauseKind::Return>().projection, plan.hop_batches,
              plan.start_aggregates)) {
        return std::move(*streamed);
      }
    }
    if (plan.streamed_match_at == i) {
      if (auto streamed =
              try_streamed_match(runtime, *clause.match(),
                                 query.clauses[i + 1].get<ast::ClauseKind::Return>().projection,
                                 rows, clause.kind() == ast::ClauseKind::OptionalMatch)) {
        return std::move(*streamed);
      }
    }
    if (clause.kind() == ast::ClauseKind::Return) {
      // Nothing is evaluated now; the rows pass on unchanged.
      saved_return = &clause.get<ast::ClauseKind::Return>();
    }
    auto next = execute_clause(runtime, clause, std::move(rows));
    if (!next) return std::unexpected(std::move(next.error()));
    if (clause.kind() == ast::ClauseKind::Call) call_seen = true;
    rows = std::move(*next);
    // Later per-row evaluations see this first row beneath their own bindings, and SKIP,
    // LIMIT and row-less CALL arguments see it alone.
    if (!rows.empty()) scope.replace_with_row(rows.front());
  }

  if (saved_return != nullptr) {
    return execute_return_clause(runtime, *saved_return, std::move(rows));
  }
  QueryRows result;
  if (call_seen) {
    for (const Row& row : rows) {
      if (row.schema->size() > 0) {
        result.columns = rows.front().schema->names();
        result.rows = std::move(rows);
        break;
      }
    }
  }
  return result;
}

}  // namespace

Result<QueryRows> execute_single_query(StatementRuntime& runtime, const ast::SingleQuery& written,
                                       const Frame* outer) {
  bool reruns_on_error = false;
  auto rows = run_part(runtime, written, outer, /*may_rerun=*/true, reruns_on_error);
  // The part only reads, so running it again as written costs time alone, and gives the
  // error the written part meets first.
  if (!rows && reruns_on_error && rows.error().kind() != QueryErrorKind::Interrupted) {
    return run_part(runtime, written, outer, /*may_rerun=*/false, reruns_on_error);
  }
  return rows;
}

Result<QueryRows> execute_query_parts(StatementRuntime& runtime, const ast::Query& query,
                                      const Frame* outer) {
  QueryRows result;
  for (std::size_t i = 0; i < query.parts.size(); ++i) {
    auto part = execute_single_query(runtime, query.parts[i], outer);
    if (!part) return std::unexpected(std::move(part.error()));
    if (i == 0) result.columns = std::move(part->columns);
    if (result.rows.empty()) {
      result.rows = std::move(part->rows);
    } else {
      result.rows.insert(result.rows.end(), std::make_move_iterator(part->rows.begin()),
                         std::make_move_iterator(part->rows.end()));
    }
  }
  if (query.parts.size() > 1 && !query.union_all) {
    if (auto deduped = dedup_rows(result.rows); !deduped) {
      return std::unexpected(std::move(deduped.error()));
    }
  }
  return result;
}

}  // namespace tarn
