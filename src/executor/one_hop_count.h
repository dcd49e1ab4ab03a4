// Counting the matches of a one-hop MATCH by walking each start node's relationships in place,
// with no matcher state, no row and no neighbour list per node.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "graph/ids.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
}

// The number of matches of `match` that pass its WHERE, or the WHERE's first error, when the
// pattern is one chain `(a:L...)-[r:T|...]-(b:L...)` (any direction) with labels and types
// only, none of its variables bound before nor repeated, and the WHERE (if any) is
// `r.key <comparison> constant`. None when the shape does not fit: the caller matches as usual.
// With `per_start`, each start node with passing matches is handed over with their number, in
// the order the matcher takes start nodes (before the walk goes on, whatever it finds later).
using StartCounts = std::function<void(NodeId start, std::size_t passed)>;
std::optional<Result<std::size_t>> count_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 const StartCounts* per_start = nullptr);

}  // namespace tarn
