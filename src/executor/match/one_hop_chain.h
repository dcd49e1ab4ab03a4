// The one-hop chain the walks over adjacency lists and relationship slots take: one hop
// between two node patterns with labels and types only.
#pragma once

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct PatternChain;
}  // namespace ast

// The chain of `match` when it is one hop `(a:L...)-[r:T|...]-(b:L...)` (any direction) with
// labels and types only, no path variable, none of its variables bound before nor repeated;
// nullptr otherwise.
const ast::PatternChain* one_hop_chain(StatementRuntime& runtime, const ast::MatchClause& match);

}  // namespace tarn
