#include "executor/match/one_hop_chain.h"

#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/runtime/runtime.h"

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

}  // namespace tarn
