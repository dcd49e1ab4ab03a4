// The clause loop: runs a query's clauses in text order over materialised rows, part by part.
#pragma once

#include <vector>

#include "executor/clauses/clauses.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Query;
struct SingleQuery;
}  // namespace ast

// One single query (one UNION part) in a scope of its own; a subquery's scope reaches `outer`.
[[nodiscard]] Result<QueryRows> execute_single_query(StatementRuntime& runtime,
                                                     const ast::SingleQuery& query,
                                                     const Frame* outer = nullptr);

// The parts of a query in text order, their rows concatenated and, for UNION without ALL,
// de-duplicated by row identity; the columns are the first part's.
[[nodiscard]] Result<QueryRows> execute_query_parts(StatementRuntime& runtime,
                                                    const ast::Query& query,
                                                    const Frame* outer = nullptr);

}  // namespace tarn
