// Counts of a one-hop chain grouped by its start node or its far node (or their properties),
// counted in place from the adjacency blocks (one_hop_count.h), the groups found in the one
// group table (project/group_table.h).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "executor/clauses/clauses.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct Projection;
}  // namespace ast

// The grouping items are that node or one of its properties, each aggregate a plain count. The
// groups, their order and the rows after ORDER BY, SKIP and LIMIT are the grouped stream's: a
// far node's group is found by its slot as the walk meets it in match order. That stream leaves
// the first match's row in the scope, which sort keys, SKIP and LIMIT could read: here none of
// them may name a pattern variable. A node column named in `unread` is left null. None when
// the shape does not fit.
std::optional<Result<QueryRows>> grouped_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 const ast::Projection& projection, bool far,
                                                 std::span<const std::string> unread);

// Whether the grouped far-node count of `match` may take its far nodes in the store's order,
// each counted by the length of its list towards the starts: its projection sorts every group
// (an ORDER BY over its columns, no DISTINCT) and the chain is one directed hop with no WHERE.
// It does where, at run time, every node is a start, every relationship of a passing type,
// and no two groups the rows show tie on the sort's keys, nor (under a LIMIT) the last one
// shown with the first one cut (else the walk in match order runs).
bool sorts_every_group(const StatementRuntime& runtime, const ast::MatchClause& match,
                       const ast::Projection& projection);

}  // namespace tarn
