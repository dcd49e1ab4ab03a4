// `MATCH (v:Label) [WHERE v.key <op> constant AND ...] RETURN v.key, ... ORDER BY <key> ...
// [SKIP n] LIMIT k`: one loop over the label's nodes that decides the WHERE on each node's
// stored entries, reads the sort keys in place as integers and keeps the best rows by
// (keys, scan position) in a bounded selection; only the winners are built as rows.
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

// The result of `match` fed to the final plain RETURN `projection`, when both have the shape
// above, the constants are literals or parameters, SKIP and LIMIT evaluate to a small window,
// and every node that passes the WHERE holds an Integer under each sort key. None otherwise,
// and when any node holds something else (a missing, null, float or text sort key, a stored
// value the WHERE's comparison cannot decide in place): the caller's general run, which only
// reads, then gives the rows and the errors from the start.
std::optional<Result<QueryRows>> top_scan_kernel(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 const ast::Projection& projection);

}  // namespace tarn
