// The path rule of a shortest-path part's relationship pattern.
#include "executor/plan/shortest_path_rule.h"

#include "ast/pattern.h"
#include "executor/match/store_direction.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
ShortestPathRule::ShortestPathRule(StatementRuntime& runtime,
                                   const ast::RelationshipPattern& pattern, const Frame& frame)
    : test_(runtime, pattern, frame) {
  rule_.direction = store_direction(pattern.direction);
  rule_.types = runtime.storage().type_filter(pattern.types);
  // The bounds of a variable-length step; without a length, exactly one relationship.
  std::uint32_t min = 1;
  std::uint32_t max = 1;
  if (const auto& length = pattern.length) {
    min = length->min ? *length->min : (length->min_explicit ? 0 : 1);
    max = length->max ? *length->max : PathRule::kNoMaximum;
  }
  // Every path between two different nodes has a relationship, so a lower bound of one bounds
  // nothing there; between a node and itself the shortest path stays the one-node path.
  rule_.min_length = min <= 1 && min <= max ? 0 : min;
  rule_.max_length = max;
  if (pattern.properties) {
    rule_.admits = [this](RelationshipId id) { return admits(id); };
  }
}

bool ShortestPathRule::admits(RelationshipId id) {
  if (error_) return false;
  if (auto known = admitted_.find(id); known != admitted_.end()) return known->second;
  Result<bool> passes = test_.properties_pass(id);
  if (!passes) {
    error_ = std::move(passes.error());
    return false;
  }
  admitted_.emplace(id, *passes);
  return *passes;
}

}  // namespace tarn
