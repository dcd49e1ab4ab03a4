// Plain counts over two node parts joined by a WHERE pattern predicate of one hop,
// `MATCH (a:L), (b:L) WHERE wa AND wb AND (a)-[:T]->(b) RETURN count(*)`: each passing `a`'s
// lists walked over the hop's types and direction, each distinct neighbour counted once where
// it passes b's labels and conjuncts, no row, frame or node value made. The predicate is true
// or false per pair, so parallel relationships count once and a self-loop gives (a, a).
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

// Whether the count applies: `match` is two parts, each one named node with labels only (no
// property map or path variable), neither bound around it; its WHERE cannot fail
// (plan/failure_free.h) and is conjuncts each a root record predicate of one of the two nodes
// (no `v.key` name it reads bound around), save exactly one pattern predicate (or a bare
// EXISTS of one) of one hop between the two, its relationship unnamed, with types and a
// direction only, its nodes bare; every item a plain count or `count(DISTINCT v)` of either
// node, with no DISTINCT, ORDER BY, SKIP or LIMIT.
bool counts_pattern_join(StatementRuntime& runtime, const ast::MatchClause& match,
                         const ast::Projection& projection);

// The count's row, as the clause-by-clause run gives it. Empty where a stored value leaves a
// conjunct to the evaluator, or the store keeps too few columns for the WHERE's reads: the part
// then runs as if no rule applied. An error only where the statement was stopped.
std::optional<Result<QueryRows>> count_pattern_join(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection);

}  // namespace tarn
