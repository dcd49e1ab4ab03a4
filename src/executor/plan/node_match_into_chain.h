// `MATCH (a:L) WHERE w1 MATCH (a)-[...]->... WHERE w2` as one MATCH of the chain starting at
// `(a:L)`: the reference matches the chain once per node the first clause keeps, from that
// node, which is the order one MATCH of the chain gives (start-major, then each start's
// relationships); as one MATCH, the chain's kernels take it (a hop's counts, groups and tests
// of both ends) instead of a chain matched per row. A chain through `a` past its start gives
// the same rows in another order, which a count of them cannot show.
#pragma once

#include <optional>

namespace tarn::ast {
struct SingleQuery;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// The part with its first two clauses, `MATCH (a:L {m}) [WHERE w1] MATCH [p =] <chain through
// a> [WHERE w2]`, joined as `MATCH [p =] <chain, a's first node pattern given L and m>
// WHERE w1 AND w2`, when the two agree:
//   - the first clause matches one node pattern, bound by no earlier name; the second one
//     chain that names it, with no property map at its first node pattern of it; with m, the
//     chain starts at it (elsewhere the chain matched from each node m seeks is the better
//     road);
//   - the first clause has no relationship, so relationship uniqueness is the same;
//   - w1 reads no name only the second clause binds (it would be unbound as written), and the
//     second clause's property maps do not read `a` (joined, they could not see it);
//   - w1, w2 and every property map cannot fail: joined, w1 is tested only on the nodes that
//     have a chain, and w2 may be tested beside a false w1, so an error could show or hide;
//   - the joined MATCH (a pass-through WITH after it folded) feeds a count of the chain, or,
//     where the chain starts at `a`, counts grouped by its far node: both decide the starts
//     before walking their lists (other roads walk every start's).
// None for every other part.
std::optional<ast::SingleQuery> node_match_into_chain(StatementRuntime& runtime,
                                                      const ast::SingleQuery& query);

}  // namespace tarn
