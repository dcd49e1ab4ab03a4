// The read-only interpreter of EXISTS subqueries: MATCH, OPTIONAL MATCH, WITH (with its own
// grouping), UNWIND, CALL and RETURN, over a scope that sees the row the EXISTS is evaluated
// for. Updating clauses, FOREACH included, fail it before they run.
#pragma once

#include "executor/frame.h"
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
