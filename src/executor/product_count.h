// `MATCH <unconnected parts> RETURN count(*)`: the number of joined rows is the product of the
// parts' numbers of rows, so no joined row (and no row of any part) is built.
#pragma once

#include <optional>

#include "executor/clauses/clauses.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct Projection;
}  // namespace ast

// The counts when the MATCH has several chain parts that share no variable and no WHERE, and
// every item of the RETURN is a plain count without DISTINCT, ORDER BY, SKIP or LIMIT. The
// parts are counted in text order and an empty one ends the count, as the join would end, so
// the errors are the clause-by-clause run's. Empty for every other shape.
std::optional<Result<QueryRows>> count_unconnected_parts(StatementRuntime& runtime,
                                                         const ast::MatchClause& match,
                                                         const ast::Projection& projection);

}  // namespace tarn
