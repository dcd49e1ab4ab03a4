// The single-query clause loop and the steps it runs itself (WITH, UNWIND, RETURN, CALL).
#pragma once

#include <string>
#include <vector>

#include "executor/context.h"
#include "executor/row.h"
#include "executor/statistics.h"
#include "result/error.h"

namespace tarn {

struct QueryExecutor;
class ExpressionEvaluator;
class ProcedureRegistry;

namespace ast {
struct SingleQuery;
struct WithClause;
struct UnwindClause;
struct CallClause;
}  // namespace ast

// What one single query (one UNION part) gives: its columns, its rows in the executor's row
// form, and its statistics with the derived counters up to date.
struct SingleQueryResult {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  QueryStatistics statistics;
};

[[nodiscard]] Result<SingleQueryResult> execute_single_query(QueryExecutor& executor,
                                                             ExpressionEvaluator& evaluator,
                                                             const ast::SingleQuery& query);

[[nodiscard]] Result<std::vector<Row>> execute_with_clause(ExpressionEvaluator& evaluator,
                                                           const ast::WithClause& clause,
                                                           const ExecutionContext& context,
                                                           std::vector<Row> rows);

[[nodiscard]] Result<std::vector<Row>> execute_unwind_clause(ExpressionEvaluator& evaluator,
                                                             const ast::UnwindClause& clause,
                                                             const ExecutionContext& context,
                                                             std::vector<Row> rows);

// Fails with "Unknown procedure: <full name>" before looking at any row when `procedures`
// lacks the procedure.
[[nodiscard]] Result<std::vector<Row>> execute_call_clause(ExpressionEvaluator& evaluator,
                                                           const ProcedureRegistry& procedures,
                                                           const ast::CallClause& clause,
                                                           const ExecutionContext& context,
                                                           std::vector<Row> rows);

}  // namespace tarn
