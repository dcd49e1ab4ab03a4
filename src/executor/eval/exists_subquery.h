// EXISTS subqueries: the body runs its clauses as a query does, read-only, for the row the
// EXISTS is evaluated for, and the answer is whether a row comes out. Updating clauses,
// FOREACH included, fail it before anything runs.
#pragma once

#include "executor/runtime/frame.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Query;
}  // namespace ast

// Whether the subquery yields at least one row when run for the bindings of `outer`.
[[nodiscard]] Result<bool> exists_subquery_yields(StatementRuntime& runtime,
                                                  const ast::Query& query, const Frame& outer);

}  // namespace tarn
