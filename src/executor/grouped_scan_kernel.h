// `MATCH (v:Label) [WHERE v.key <op> literal AND ...] RETURN <integer key>, count(*),
// sum/avg/min/max(<integer operand>) ...`: one loop over the label's nodes that decides the
// WHERE and reads every property the items need straight from each node's stored entries,
// computes the keys and operands as integers and accumulates them, with no row, value or
// evaluation set up per node.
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

// The result of `match` fed to the final aggregating RETURN `projection`, when both have the
// shape above and every node that passes gives its items Integers. None otherwise, and when any
// node holds something else (a missing, null, float or text property, a zero divisor, a stored
// value the WHERE's comparison cannot decide in place): the loop's work
// is then dropped, so the caller's general run, which only reads, gives the rows and the
// errors from the start. The groups come out in the order their first nodes are met, their
// values as the general accumulators give them.
std::optional<Result<QueryRows>> grouped_scan_kernel(StatementRuntime& runtime,
                                                     const ast::MatchClause& match,
                                                     const ast::Projection& projection);

}  // namespace tarn
