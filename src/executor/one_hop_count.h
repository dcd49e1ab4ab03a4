// Counting the matches of a one-hop MATCH by walking each start node's relationships in place,
// with no matcher state, no row and no neighbour list per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graph/ids.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
}

// One start node with passing matches, and their number.
struct StartCount {
  NodeId node = 0;
  Slot slot = kNoSlot;
  std::uint64_t passed = 0;
};

// The number of matches of `match` that pass its WHERE, or the WHERE's first error, when the
// pattern is one chain `(a:L...)-[r:T|...]-(b:L...)` (any direction) with labels and types
// only, none of its variables bound before nor repeated, and the WHERE (if any) is
// `r.key <comparison> constant`. None when the shape does not fit: the caller matches as usual.
// With `per_start`, each start node with passing matches is appended with their number, in
// the order the matcher takes start nodes (left as it stands after an error).
std::optional<Result<std::size_t>> count_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 std::vector<StartCount>* per_start = nullptr);

}  // namespace tarn
