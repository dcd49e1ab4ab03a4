#include "executor/match/one_hop_chain.h"

#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {

const ast::PatternChain* one_hop_chain(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (match.pattern.parts.size() != 1) return nullptr;
  const ast::PatternPart& part = match.pattern.parts.front();
  if (part.variable || part.element.kind() != ast::PatternElementKind::Chain) return nullptr;
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (chain.chain.size() != 1) return nullptr;
  const ast::NodePattern& start = chain.start;
  const ast::PatternStep& step = chain.chain.front();
  const ast::RelationshipPattern& relationship = step.relationship;
  if (start.properties || step.node.properties || relationship.properties || relationship.length) {
    return nullptr;
  }
  // Variables bound before the MATCH, or named twice, constrain the match: the matcher's work.
  std::vector<const std::string*> names;
  for (const std::optional<std::string>* variable :
       {&start.variable, &relationship.variable, &step.node.variable}) {
    if (!*variable) continue;
    if (runtime.scope().variable(**variable) != nullptr) return nullptr;
    for (const std::string* other : names) {
      if (*other == **variable) return nullptr;
    }
    names.push_back(&**variable);
  }
  return &chain;
}

HopEntryTests hop_entry_tests(const GraphStorage& storage, const ast::PatternChain& chain,
                              const TypeFilter& types) {
  const ast::PatternStep& step = chain.chain.front();
  HopEntryTests tests;
  for (const std::string& label : step.node.labels) {
    const std::optional<LabelCode> code = storage.find_label(label);
    if (!code) {
      tests.finds_nothing = true;
      return tests;
    }
    tests.far_labels.push_back(*code);
  }
  // When every live node carries the far end's labels, no entry needs the test.
  if (!tests.far_labels.empty() &&
      storage.label_candidate_count(step.node.labels) == storage.node_count()) {
    tests.far_labels.clear();
  }
  if (types.lets_nothing_through()) tests.finds_nothing = true;
  // Adjacency entries always lead to live nodes (a node goes only once its relationships
  // have), so the far end needs no liveness test. When every relationship passes the type
  // filter, a walk reads no types: that is a type test's only (random) load.
  tests.every_type = storage.allows_every_relationship(types);
  return tests;
}

}  // namespace tarn
