// `MATCH <one chain> [WHERE ...] RETURN count(...), ...`: the counts come from the matcher
// directly, so no row of the match is kept (and, without WHERE, none is built).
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
// of nothing but count(*) and count(v) of variables the pattern binds (never null in its
// rows), without DISTINCT, ORDER BY, SKIP or LIMIT. Empty for every other query, which then
// runs clause by clause. Results and errors are those of the clause-by-clause run.
std::optional<Result<QueryRows>> try_counted_match(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query);

}  // namespace tarn
