// Counting the matches of a chain of three directed hops, `(a)-[:T]->(b)-[:U]->(c)-[:V]->(d)`,
// without the matcher, by meeting in the middle: from the passing starts forward, how many
// first relationships reach each middle node b; from the passing far nodes backward, how many
// third relationships leave each middle node c; then per second relationship b -> c the
// product of the two, less the pairs a match may not take because two of its three
// relationships would be one (a self-loop, or the same relationship walked there and back).
#pragma once

#include <array>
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

// The shape count_three_hops takes: a chain of three single hops, each one direction with
// types only, between node patterns with labels only, no path variable, none of its variables
// bound before nor named twice.
struct ThreeHopChain {
  std::array<const ast::NodePattern*, 4> nodes{};
  std::array<const ast::RelationshipPattern*, 3> hops{};
};

// The chain of `match` where a plain count of it is taken by count_three_hops
// (three-hop-count): it has ThreeHopChain's shape, and its WHERE (if any) is conjuncts that
// cannot fail, compiled whole, each reading one of the chain's nodes alone, only by its
// properties.
std::optional<ThreeHopChain> counts_three_hops(StatementRuntime& runtime,
                                               const ast::MatchClause& match);

// The number of matches of `match` that pass its WHERE, when counts_three_hops holds: the three
// relationships of a match are pairwise distinct, as the matcher keeps them, so self-loops,
// parallel relationships and 2-cycles count as it counts them. None when a stored value
// leaves a conjunct to the evaluator, or the store keeps too few columns for the WHERE's
// reads: the caller matches as usual. An error only where the statement was stopped.
std::optional<Result<std::size_t>> count_three_hops(StatementRuntime& runtime,
                                                    const ast::MatchClause& match);

}  // namespace tarn
