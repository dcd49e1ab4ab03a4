// Deciding a one-hop pattern predicate on the store's adjacency lists.
#include "executor/compiled/semi_join.h"

#include <algorithm>

#include "ast/expression.h"
#include "executor/match/store_direction.h"
#include "graph/storage.h"

namespace tarn {
SemiJoin::SemiJoin(const ast::PatternChain& chain)
    : chain_(&chain), direction_(store_direction(chain.chain.front().relationship.direction)) {}

std::optional<SemiJoin> SemiJoin::of(const ast::PatternPredicate& predicate) {
  const ast::Pattern& pattern = predicate.pattern;
  if (pattern.parts.size() != 1 || pattern.parts.front().variable) return std::nullopt;
  const auto* chain = std::get_if<ast::PatternChain>(&pattern.parts.front().element.value);
  if (chain == nullptr || chain->chain.size() != 1) return std::nullopt;
  const ast::NodePattern& start = chain->start;
  if (!start.variable || !start.labels.empty() || start.properties) return std::nullopt;
  const ast::RelationshipPattern& relationship = chain->chain.front().relationship;
  if (relationship.variable || relationship.length || relationship.properties) {
    return std::nullopt;
  }
  if (chain->chain.front().node.properties) return std::nullopt;
  return SemiJoin(*chain);
}

const std::string* SemiJoin::end_variable() const {
  const std::optional<std::string>& variable = chain_->chain.front().node.variable;
  return variable ? &*variable : nullptr;
}

void SemiJoin::resolve(const GraphStorage& storage) const {
  const ast::PatternStep& step = chain_->chain.front();
  resolved_ = true;
  types_ = storage.type_filter(step.relationship.types);
  for (const std::string& type : step.relationship.types) {
    if (!storage.type_known(type)) resolved_ = false;
  }
  labels_.clear();
  impossible_ = false;
  for (const std::string& label : step.node.labels) {
    if (const std::optional<LabelCode> code = storage.find_label(label)) {
      labels_.push_back(*code);
    } else {
      impossible_ = true;
      resolved_ = false;
    }
  }
}

bool SemiJoin::holds(const GraphStorage& storage, NodeId start, std::optional<NodeId> end) const {
  if (!resolved_) resolve(storage);
  if (impossible_ || types_.lets_nothing_through()) return false;
  bool found = false;
  storage.for_each_relationship(start, direction_, types_, [&](const Incident& incident) {
    const NodeId far = incident.start == start ? incident.end : incident.start;
    if (end && far != *end) return true;
    found = std::ranges::all_of(
        labels_, [&](LabelCode label) { return storage.node_has_label(far, label); });
    return !found;
  });
  return found;
}

}  // namespace tarn
