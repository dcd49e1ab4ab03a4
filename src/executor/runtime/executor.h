// The executor's front door: runs one statement of an `execute` call against the store.
#pragma once

#include <string>
#include <vector>

#include "executor/runtime/interrupt_poll.h"
#include "executor/runtime/parameters.h"
#include "executor/runtime/row.h"
#include "executor/runtime/statistics.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// Whether a statement runs through the clause-by-clause interpreter alone when its caller does
// not say: a build made with TARN_REFERENCE_EXECUTOR answers every statement that way.
#ifdef TARN_REFERENCE_EXECUTOR
inline constexpr bool kReferenceOnlyByDefault = true;
#else
inline constexpr bool kReferenceOnlyByDefault = false;
#endif

class GraphStorage;
class FunctionRegistry;
class ProcedureRegistry;

namespace ast {
struct Statement;
struct Query;
}  // namespace ast

// One per `execute` call, formed by the engine entry and passed by reference everywhere. The
// store and the registry are borrowed for the call; nothing here outlives it.
struct QueryExecutor {
  GraphStorage& storage;              // exclusive for the call: queries read and change it
  const FunctionRegistry& functions;  // built for this call
  ParameterMap parameters;
  // The procedures CALL looks up. Null means the process-wide registry, which holds none;
  // tests point it at a registry of their own to drive the YIELD machinery.
  const ProcedureRegistry* procedures = nullptr;
  // Asked now and then while the statement runs; true stops it with the Interrupted error.
  InterruptCheck interrupt = nullptr;
  // Every shortcut steps aside (whole-query loops, index seeks, narrowed parts, bounded
  // selections, the compiled form of expressions): the clause-by-clause interpreter alone runs
  // the statement. Its answers are the definition every shortcut is checked against.
  bool reference_only = kReferenceOnlyByDefault;
};

// What a statement returns. A row may lack some of the columns and hold hidden ones: the parts
// of a UNION keep their own column names, and a reader looks each column up by name.
struct ExecutionResult {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  QueryStatistics statistics;
};

// Runs a query, or accepts a schema command as a no-op (no columns, no rows). Changes made to
// the store before a failure stay: there is no rollback. Never throws: running out of memory
// and broken invariants come back as a QueryError.
[[nodiscard]] Result<ExecutionResult> execute_statement(QueryExecutor& executor,
                                                        const ast::Statement& statement);

// Runs the parts of a query in text order (UNION), clearing the statement clock first.
[[nodiscard]] Result<ExecutionResult> execute_query(QueryExecutor& executor,
                                                    const ast::Query& query);

}  // namespace tarn
