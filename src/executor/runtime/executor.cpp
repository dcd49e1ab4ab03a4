// Statement and query execution: schema commands as no-ops, the parts of a UNION in text
// order with de-duplication by row identity.
#include "executor/runtime/executor.h"

#include <new>

#include "ast/statement.h"
#include "executor/clauses/procedures.h"
#include "executor/functions/statement_clock.h"
#include "executor/match/pattern_matcher.h"
#include "executor/plan/planner.h"
#include "executor/runtime/runtime.h"
#include "executor/runtime/single_query.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// Values arrive from outside nested to any depth; the code that must recurse over a value
// (conversion back to the host) refuses deep ones, so they are refused here, up front, with
// a clear error rather than partway through.
Result<void> check_parameter_depths(const ParameterMap& parameters) {
  for (const auto& [name, value] : parameters) {
    if (value_nests_deeper_than(value, kMaxValueDepth)) {
      return std::unexpected(
          QueryError::invalid_argument("parameter $" + name + " is nested deeper than " +
                                       std::to_string(kMaxValueDepth) + " levels"));
    }
  }
  return {};
}

Result<ExecutionResult> run_query(QueryExecutor& executor, const ast::Query& query) {
  clear_statement_clock();
  if (auto checked = check_parameter_depths(executor.parameters); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  const ProcedureRegistry& procedures =
      executor.procedures != nullptr ? *executor.procedures : process_procedure_registry();
  StatementRuntime runtime(executor.storage, executor.functions, procedures, executor.parameters,
                           RuntimeServices{&match_pattern}, executor.interrupt,
                           plan_rules(executor.reference_only));
  auto rows = execute_query_parts(runtime, query);
  if (!rows) return std::unexpected(std::move(rows.error()));
  ExecutionResult result;
  result.columns = std::move(rows->columns);
  result.statistics = std::move(runtime.statistics());
  refresh_derived_counters(result.statistics);
  result.rows = std::move(rows->rows);
  return result;
}

}  // namespace

Result<ExecutionResult> execute_query(QueryExecutor& executor, const ast::Query& query) {
  try {
    return run_query(executor, query);
  } catch (const std::bad_alloc&) {
    return std::unexpected(QueryError::out_of_memory());
  }
}

Result<ExecutionResult> execute_statement(QueryExecutor& executor,
                                          const ast::Statement& statement) {
  if (const ast::Query* query = statement.query()) return execute_query(executor, *query);
  // Index and constraint commands change nothing and fail nothing.
  ExecutionResult result;
  result.statistics = new_query_statistics();
  return result;
}

}  // namespace tarn
