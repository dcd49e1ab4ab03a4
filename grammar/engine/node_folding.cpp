// Folding a rule's node into its only child's, so that an expression ladder over a literal or a
// small list is one stored node (folded_rules.h).
#include <algorithm>

#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

void Matcher::fold_the_only_child(std::uint32_t slot) {
  const std::uint32_t child_slot = slot + 1;
  const auto size = static_cast<std::uint32_t>(nodes_.size());
  // The child's descendants move down a slot: worth it for a few, while the ladder above a
  // large subtree keeps its nodes, so that folding costs a constant per level.
  if (size - child_slot > kMaxFoldedSubtree) return;
  ParseNode& node = nodes_[slot];
  const ParseNode child = nodes_[child_slot];
  if (child.start != node.start || child.end != node.end) return;
  std::optional<FoldedRules::Id> run = folded().find(child.rule, child.folded);
  if (!run) {
    if (!own_runs_) own_runs_ = std::make_shared<FoldedRules>(*shared_runs_);
    run = own_runs_->wrap(child.rule, child.folded);
    if (!run) return;
  }
  node.folded = *run;
  node.subtree_end = size - 1;
  // The few descendants move down in one pass (a call of memmove costs more than they do).
  ParseNode* moved = nodes_.data() + child_slot;
  for (std::uint32_t i = 0; i + 1 < size - child_slot; ++i) {
    moved[i] = moved[i + 1];
    --moved[i].subtree_end;
  }
  nodes_.pop_back();
  // The matches that recorded the child's node (the child's rule, and the rules already folded
  // into it) now find it one level deeper in this node, and those inside it a slot lower. They
  // are the newest live ones.
  for (std::size_t i = live_memo_.size(); i > 0 && live_memo_[i - 1].node_slot >= child_slot; --i) {
    LiveMatch& match = live_memo_[i - 1];
    if (match.node_slot == child_slot) {
      match.node_slot = slot;
      ++match.top_level;
    } else {
      --match.node_slot;
    }
  }
}

ParseNode Matcher::unfolded(std::uint32_t slot, std::uint32_t levels) const {
  ParseNode node = nodes_[slot];
  for (std::uint32_t i = 0; i < levels; ++i) {
    node.rule = folded().at(node.folded, 0);
    node.folded = folded().tail(node.folded);
  }
  return node;
}

}  // namespace tarn::grammar::engine
