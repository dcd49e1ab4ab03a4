// Pattern lookups and copies.
#include "ast/pattern.h"

#include "ast/expression.h"

namespace tarn::ast {

// Unwraps each pattern part to its plain chain before reading it. innermost_chain steps from
// wrapper to wrapper in a loop, and collect_pattern_variables relies on it to reach variables
// inside shortest-path forms. The returned reference points into the element's own tree, so it
// must not outlive that element.
const PatternChain& PatternElement::innermost_chain() const {
  const PatternElement* element = this;
  while (true) {
    switch (element->kind()) {
      case PatternElementKind::Chain:
        return std::get<PatternChain>(element->value);
      case PatternElementKind::ShortestPath:
        element = std::get<ShortestPath>(element->value).element.get();
        break;
      case PatternElementKind::AllShortestPaths:
        element = std::get<AllShortestPaths>(element->value).element.get();
        break;
    }
  }
}

std::vector<std::string> collect_pattern_variables(const Pattern& pattern) {
  std::vector<std::string> variables;
  auto add = [&variables](const std::optional<std::string>& name) {
    if (name) variables.push_back(*name);
  };
  for (const PatternPart& part : pattern.parts) {
    // For p = (a)-[r]->(b) the result is p, a, r, b.
    add(part.variable);
    const PatternChain& chain = part.element.innermost_chain();
    add(chain.start.variable);
    for (const PatternStep& step : chain.chain) {
      add(step.relationship.variable);
      add(step.node.variable);
    }
  }
  return variables;
}

std::vector<PatternPart> clone_pattern_parts(const std::vector<PatternPart>& parts) {
  return parts;
}

}  // namespace tarn::ast
