// `MATCH (b)<-[:T*1..2]-(a:L {k: v}) RETURN count(*)` as `MATCH (a:L {k: v})-[:T*1..2]->(b)
// RETURN count(*)`: a chain read from its other end has the same matches, each the same
// relationships and nodes, so counts of them are the same; from the node a map or a WHERE
// equality seeks, the match walks out of the few nodes found instead of every node.
#pragma once

#include <optional>

namespace tarn::ast {
struct SingleQuery;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// The part with its first clause's chain turned round, when:
//   - the clause is a MATCH of one chain of at least one step, no path name, none of its names
//     bound before, no map on its start and no WHERE equality seeking it, while the chain's last
//     node has a map or the WHERE an equality that seeks it once the chain is turned round;
//   - its WHERE and every map cannot fail, so no error depends on the order of the matches;
//   - the next clause is a RETURN of counts alone: `count(*)`, or `count([DISTINCT] x)` of an
//     argument that cannot fail, with no ORDER BY, SKIP or LIMIT (one row, whatever the order).
// None for every other part.
std::optional<ast::SingleQuery> turn_chain_to_seek(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query);

}  // namespace tarn
