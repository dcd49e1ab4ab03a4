// `MATCH (a:L) WHERE w1 MATCH (a)-[...]->... WHERE w2` as one MATCH of the chain starting at
// `(a:L)`: the reference matches the chain once per node the first clause keeps, from that
// node, which is the order one MATCH of the chain gives (start-major, then each start's
// relationships); as one MATCH, the chain's kernels take it (a hop's counts, groups and tests
// of both ends) instead of a chain matched per row.
#pragma once

#include <optional>

namespace tarn::ast {
struct SingleQuery;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// The part with its first two clauses, `MATCH (a:L {m}) [WHERE w1] MATCH [p =] (a:K)<steps>
// [WHERE w2]`, joined as `MATCH [p =] (a:L:K {m})<steps> WHERE w1 AND w2`, when the two agree:
//   - the first clause matches one node pattern, bound by no earlier name; the second one
//     chain that starts at it, with no property map there;
//   - the first clause has no relationship, so relationship uniqueness is the same;
//   - w1 reads no name only the second clause binds (it would be unbound as written), and the
//     second clause's property maps do not read `a` (joined, they could not see it);
//   - w1, w2 and every property map cannot fail: joined, w1 is tested only on the starts that
//     have a chain, and w2 may be tested beside a false w1, so an error could show or hide;
//   - the joined MATCH feeds a count of the chain, or counts grouped by its far node, which
//     decide the starts before walking their lists (other roads walk every start's).
// None for every other part.
std::optional<ast::SingleQuery> node_match_into_chain(StatementRuntime& runtime,
                                                      const ast::SingleQuery& query);

}  // namespace tarn
