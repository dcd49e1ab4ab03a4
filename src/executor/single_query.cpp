// The single-query clause loop: runs the clauses in text order over materialised rows, starting
// from one empty row. RETURN is deferred: only the last one counts, projected after every
// clause has run.
#include <optional>

#include "ast/statement.h"
#include "executor/clauses.h"
#include "executor/column_names.h"
#include "executor/evaluator.h"
#include "executor/match.h"
#include "executor/executor.h"
#include "executor/procedures.h"
#include "executor/projection.h"

namespace tarn {
namespace {

std::string_view clause_name(ast::ClauseKind kind) {
  switch (kind) {
    case ast::ClauseKind::Match: return "MATCH";
    case ast::ClauseKind::OptionalMatch: return "OPTIONAL MATCH";
    case ast::ClauseKind::Create: return "CREATE";
    case ast::ClauseKind::Merge: return "MERGE";
    case ast::ClauseKind::Delete: return "DELETE";
    case ast::ClauseKind::Set: return "SET";
    case ast::ClauseKind::Remove: return "REMOVE";
    case ast::ClauseKind::With: return "WITH";
    case ast::ClauseKind::Return: return "RETURN";
    case ast::ClauseKind::Unwind: return "UNWIND";
    case ast::ClauseKind::Foreach: return "FOREACH";
    case ast::ClauseKind::Call: return "CALL";
  }
  return "clause";
}

}  // namespace

// Rows are moved into each clause and replaced by what it gives back, so one set is live at a
// time. The first clause to fail ends the query with its error, and the partial result is dropped.
Result<SingleQueryResult> execute_single_query(QueryExecutor& executor,
                                               ExpressionEvaluator& evaluator,
                                               const ast::SingleQuery& query) {
  ExecutionContext context(executor.parameters);
  std::vector<Row> rows = unit_rows();
  SingleQueryResult result;
  // Points into `query`, so nothing is copied; null after the loop means there was no RETURN.
  const ast::Projection* saved_return = nullptr;
  bool call_seen = false;
  const ProcedureRegistry& procedures =
      executor.procedures != nullptr ? *executor.procedures : process_procedure_registry();

  for (const ast::Clause& clause : query.clauses) {
    // A placeholder, since Result needs a value: each case below assigns it or returns.
    Result<std::vector<Row>> next = std::vector<Row>();
    switch (clause.kind()) {
      case ast::ClauseKind::With:
        next = execute_with_clause(evaluator, clause.get<ast::ClauseKind::With>(), context,
                                   std::move(rows));
        break;
      case ast::ClauseKind::Unwind:
        next = execute_unwind_clause(evaluator, clause.get<ast::ClauseKind::Unwind>(), context,
                                     std::move(rows));
        break;
      case ast::ClauseKind::Return:
        // Nothing is evaluated now; the rows pass on unchanged.
        saved_return = &clause.get<ast::ClauseKind::Return>().projection;
        next = std::move(rows);
        break;
      case ast::ClauseKind::Call:
        next = execute_call_clause(evaluator, procedures, clause.get<ast::ClauseKind::Call>(),
                                   context, std::move(rows));
        if (next) call_seen = true;
        break;
      case ast::ClauseKind::Match:
      case ast::ClauseKind::OptionalMatch:
        next = execute_match_clause(evaluator, *clause.match(), context,
                                    clause.kind() == ast::ClauseKind::OptionalMatch,
                                    std::move(rows));
        break;
      case ast::ClauseKind::Create:
      case ast::ClauseKind::Merge:
      case ast::ClauseKind::Delete:
      case ast::ClauseKind::Set:
      case ast::ClauseKind::Remove:
      case ast::ClauseKind::Foreach:
        // Raised when the loop reaches the clause, not up front: the clauses before it have
        // already run, and an error from one of them is reported instead.
        return std::unexpected(not_supported(std::string(clause_name(clause.kind())) + " clause"));
    }
    if (!next) return std::unexpected(std::move(next.error()));
    // `rows` was moved from above and is valid again only after this assignment. If it is now
    // empty, the scope keeps the row set by the last clause that produced any, as there is no
    // front row to take.
    rows = std::move(*next);
    // Later per-row evaluations see this first row beneath their own bindings, and SKIP,
    // LIMIT and row-less CALL arguments see it alone.
    if (!rows.empty()) context.replace_scope_with_row(rows.front());
  }

  // Done before the branches so that both successful exits carry refreshed counters.
  refresh_derived_counters(result.statistics);
  if (saved_return != nullptr) {
    auto projected = execute_projection(evaluator, *saved_return, context, rows);
    if (!projected) return std::unexpected(std::move(projected.error()));
    result.rows = std::move(*projected);
    // Explicit items name their columns from the query text, so the header is known even with no
    // rows. A star's columns depend on the data, so they come from the first row's schema. With no
    // rows, a star beside explicit items reports just those items, and a lone star leaves the
    // columns empty.
    if (!saved_return->has_star && !is_star_only(*saved_return)) {
      result.columns = projection_column_names(explicit_items(*saved_return));
    } else if (!result.rows.empty()) {
      result.columns = result.rows.front().schema->names();
    } else if (saved_return->has_star) {
      result.columns = projection_column_names(explicit_items(*saved_return));
    }
    return result;
  }
  // Without a RETURN, rows are reported only if a CALL ran: a query that is just a MATCH gives an
  // empty result. Rows with no columns, such as the starting one, do not count as output either.
  if (call_seen) {
    for (const Row& row : rows) {
      if (row.schema->size() > 0) {
        result.columns = rows.front().schema->names();
        // Moves the vector being iterated, which is valid only because the break follows at once;
        // the names must be read from the front row before this.
        result.rows = std::move(rows);
        break;
      }
    }
  }
  return result;
}

}  // namespace tarn
