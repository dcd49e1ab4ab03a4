// The single-label scan loop: queries of one node pattern that a dedicated loop over the label's
// nodes (every node, for a pattern without a label) answers, reading what it needs straight
// from each node's stored entries. It is all or nothing: where any node holds what the loop
// does not handle, it gives none, and the caller's general run, which only reads, gives the rows
// and the errors from the start.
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

// `MATCH (v:Label) [WHERE v.key <op> literal AND ...] RETURN <keys>, count(*),
// sum/avg/min/max(<integer operand>), count(DISTINCT <key>) ...`, or `RETURN DISTINCT <keys>`
// sorted by its columns, the RETURN final: each key a stored property of any kind,
// substring() of a stored text by constant counts, toString() of a stored scalar or of integer
// arithmetic, or integer arithmetic over properties; the groups found in one group table and
// accumulated with no row, value or evaluation set up per node. It answers when every node
// that passes gives its keys such parts and its operands Integers (not a float or text operand,
// a zero divisor, a substring of a non-text, or a stored value the WHERE cannot decide in
// place). The groups come out in the order their first nodes are met, their values as the
// general accumulators give them.
std::optional<Result<QueryRows>> grouped_scan_kernel(StatementRuntime& runtime,
                                                     const ast::MatchClause& match,
                                                     const ast::Projection& projection);

}  // namespace tarn
