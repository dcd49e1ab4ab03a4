// `MATCH <one chain> [WHERE ...] RETURN [keys,] count(...), ...`: the counts come from the
// matcher directly, so no row of the match is kept (and, without WHERE or keys, none is built).
#pragma once

#include <optional>

#include "executor/clauses/clauses.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct SingleQuery;
}

// The query's result when it has that shape: one non-optional MATCH of one chain, then a RETURN
// of count(*) and count(v) of variables the pattern binds (never null in its rows), beside
// grouping items that aggregate nothing. Without grouping items there is no DISTINCT, ORDER BY,
// SKIP or LIMIT; with them the projection applies those as usual. Empty for every other query,
// which then runs clause by clause. Results and errors are those of the clause-by-clause run.
std::optional<Result<QueryRows>> try_counted_match(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query);

}  // namespace tarn
