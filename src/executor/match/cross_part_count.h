// Plain counts over a MATCH of pattern parts that share no variable, under a WHERE whose
// conjuncts may join them (`MATCH (a:P), (b:P) WHERE a.age = $x AND b.age = $x AND a.id < b.id
// RETURN count(*)`). Each part's matches are found once, under the conjuncts that read it alone
// (seeking its start in the index or deciding them over the store's columns where its own
// search would), and kept only as the stored entries the joining conjuncts read; the joined rows
// are counted over those entries, never made. Parts no joining conjunct links multiply.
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

// Whether the count applies: `match` has several chain parts sharing no name, none bound around
// it, and a WHERE; the WHERE and every part's property maps cannot fail (plan/failure_free.h),
// so no order of evaluation can show; each conjunct reading more than one part is compiled whole
// and reads only the parts' node variables, each by its properties; and every item of the
// projection is a plain count, with no DISTINCT, ORDER BY, SKIP or LIMIT.
bool counts_across_parts(StatementRuntime& runtime, const ast::MatchClause& match,
                         const ast::Projection& projection);

// Whether some conjunct joining the parts is an equality, which split-unconnected-match may seek
// by per row instead (a lone Integer order or inequality is counted here without a loop).
bool joins_parts_by_equality(StatementRuntime& runtime, const ast::MatchClause& match);

// The count's row, as the clause-by-clause run gives it. Empty when the shape does not hold
// after all or the count would not fit; the part then runs clause by clause.
std::optional<Result<QueryRows>> count_across_parts(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection);

}  // namespace tarn
