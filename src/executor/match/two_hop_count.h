// Counting the matches of a chain of two directed hops, `(a)-[:T]->(b)-[:U]->(c)` (or one
// step of exactly two, `(a)-[:T*2]->(c)`), without the matcher: each start's list walked, then
// each middle node's, the far node's test read as a bit per node slot worked out once for the
// whole count, and a chain that closes on its start (`(a)-->(b)-->(a)`) answered by looking b
// up among a's own entries.
#pragma once

#include <cstddef>
#include <optional>

#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct NodePattern;
struct RelationshipPattern;
}  // namespace ast

// The shape two_hop_count takes: a chain of two single hops, each one direction with types
// only, between node patterns with labels only, no path variable, none of its variables bound
// before nor named twice, save the far node naming the start (`closing`); or a chain of one
// such step of exactly two relationships (`fixed_length`), whose middle node is anonymous and
// unlabelled and whose list variable, if named, no one reads but a count.
struct TwoHopChain {
  const ast::NodePattern* start = nullptr;
  const ast::NodePattern* middle = nullptr;  // null for the middle of a `*2` step
  const ast::NodePattern* far = nullptr;
  const ast::RelationshipPattern* first = nullptr;
  const ast::RelationshipPattern* second = nullptr;  // the same pattern as first for `*2`
  bool fixed_length = false;
  bool closing = false;
};

// A `*2` step is taken only with `fixed_length` (fixed-length-as-hops).
std::optional<TwoHopChain> two_hop_chain(StatementRuntime& runtime, const ast::MatchClause& match,
                                         bool fixed_length);

// The chain of `match` where a plain count of it is taken by count_two_hops (two-hop-count): it has
// two_hop_chain's shape, and its WHERE (if any) is conjuncts that cannot fail, compiled whole,
// each reading no variable but two of the chain's nodes, only by their properties. A conjunct
// that seeks the start in the index (where-index-seek) gives the starts.
std::optional<TwoHopChain> counts_two_hops(StatementRuntime& runtime, const ast::MatchClause& match,
                                           bool fixed_length);

// The number of matches of `match` that pass its WHERE, when counts_two_hops holds: relationship
// uniqueness is kept (the two relationships of a match are distinct), so it is the count the
// matcher gives, with the same self-loops and parallel relationships. None when a stored value
// leaves a conjunct to the evaluator, or the store keeps too few columns for the WHERE's reads:
// the caller matches as usual. An error only where the statement was stopped.
std::optional<Result<std::size_t>> count_two_hops(StatementRuntime& runtime,
                                                  const ast::MatchClause& match, bool fixed_length);

}  // namespace tarn
