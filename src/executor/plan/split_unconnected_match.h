// A MATCH of pattern parts that share no variable, under a WHERE, run as one MATCH per part:
// the reference joins every row of each part with every row of the others and tests the WHERE
// on each joined row; one MATCH per part finds the same rows in the same order (left-major),
// and each MATCH tests the conjuncts its own and the earlier parts answer as its matches are
// found, so the product is never built and the last part takes the streamed roads into the
// RETURN (an index seek for `b.id = a.ref`, the compiled WHERE over the last part's matches).
#pragma once

#include <optional>

namespace tarn::ast {
struct SingleQuery;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// `... MATCH P1, P2, ..., Pk WHERE w RETURN ...` as `... MATCH P1 [WHERE w1] MATCH P2, ..., Pk
// [WHERE w'] RETURN ...`, where w1 holds the conjuncts of w that read only what P1 and the
// clauses before bind and w' the others, when the two agree:
//   - the MATCH is not optional, has a WHERE, and is the one before the part's RETURN; the
//     clauses before it, if any, are plain MATCHes of chains;
//   - its parts are chains that share no name with each other or with what the clauses before
//     bind, and the property maps of P2 ... Pk cannot fail and read nothing the pattern binds
//     (the reference matches each part before any is joined);
//   - each later part's start is sought in the index by a conjunct the parts before it
//     answer (where-index-seek), or reached over a pattern predicate from a node they bind
//     (pattern-predicate-join), so that no part is walked whole per row;
//   - w cannot fail over the joined rows, so the order in which its conjuncts are tested
//     cannot change an error;
//   - the RETURN reads what the rows bind in both forms, and its grouped sort keys, SKIP, LIMIT
//     and later aggregate arguments read nothing the scope could answer differently (the scope
//     holds P1's first row in one form where no joined row passes).
// None for every other query.
std::optional<ast::SingleQuery> split_unconnected_match(StatementRuntime& runtime,
                                                        const ast::SingleQuery& query);

}  // namespace tarn
