// The one-hop chain the walks over adjacency lists and relationship slots take: one hop
// between two node patterns with labels and types only.
#pragma once

#include <vector>

#include "graph/ids.h"
#include "graph/traversal.h"

namespace tarn {

class GraphStorage;
class StatementRuntime;

namespace ast {
struct MatchClause;
struct PatternChain;
}  // namespace ast

// The chain of `match` when it is one hop `(a:L...)-[r:T|...]-(b:L...)` (any direction) with
// labels and types only, no path variable, none of its variables bound before nor repeated;
// nullptr otherwise.
const ast::PatternChain* one_hop_chain(StatementRuntime& runtime, const ast::MatchClause& match);

// What a walk over such a chain's list entries tests of each beside the relationship's type
// (`types`, the store's filter of the chain's types), worked out once per walk.
struct HopEntryTests {
  std::vector<LabelCode> far_labels;  // the far node's, empty when every live node carries them
  bool finds_nothing = false;         // a label or type no record holds
  bool every_type = false;            // every relationship passes `types`: no type read
};
HopEntryTests hop_entry_tests(const GraphStorage& storage, const ast::PatternChain& chain,
                              const TypeFilter& types);

}  // namespace tarn
