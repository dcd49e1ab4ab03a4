// Remembered rule results: what makes backtracking cost linear time. A rule invoked again at a
// position, in the same atomic and lookahead mode, gives the same match, the same nodes and the
// same recording attempts; only the effect of those attempts on the error bookkeeping depends
// on the bookkeeping it meets, and that effect is replayed case by case (matcher.h).
#include <algorithm>
#include <limits>

#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

std::uint32_t Matcher::find_memo(RuleId rule, std::uint32_t pos, std::uint8_t state) const {
  for (std::uint32_t at = memo_head(pos); at != kNone; at = memo_[at].next) {
    if (memo_[at].rule == rule && memo_[at].state == state) return at;
  }
  return kNone;
}

bool Matcher::replay_memo(std::uint32_t index, bool records_node) {
  const MemoEntry& entry = memo_[index];
  const std::uint32_t q = entry.furthest_attempt;
  if (q != kNone && furthest_ <= q) {
    if (furthest_ == q && !entry.knows_equal) return false;
    if (furthest_ < q && !entry.knows_below) return false;
  }

  if (q != kNone && furthest_ <= q) {
    const std::uint32_t* lists =
        list_pool_.data() + (furthest_ == q ? entry.equal_lists : entry.below_lists);
    if (furthest_ < q) {
      expected_.clear();
      unexpected_.clear();
      furthest_ = q;
    }
    const std::uint32_t expected_count = lists[0];
    const std::uint32_t unexpected_count = lists[1];
    // Replaying appends what running appended, and on some nestings that doubles per level:
    // the lists' length is work too, so such texts run out of budget rather than memory.
    steps_ += expected_count + unexpected_count;
    for (std::uint32_t i = 0; i < expected_count; ++i)
      expected_.push_back(static_cast<Rule>(lists[2 + i]));
    for (std::uint32_t i = 0; i < unexpected_count; ++i)
      unexpected_.push_back(static_cast<Rule>(lists[2 + expected_count + i]));
  }
  if (q != kNone) note_attempt(q);
  if (!entry.matched) return true;
  if (records_node) {
    // Copying the nodes is work too, and counts against the budget like any other.
    steps_ += entry.node_count;
    const std::uint32_t shift = static_cast<std::uint32_t>(nodes_.size()) - entry.node_slot;
    for (std::uint32_t i = 0; i < entry.node_count; ++i) {
      ParseNode node = buried_nodes_[entry.node_from + i];
      node.subtree_end += shift;
      nodes_.push_back(node);
    }
  }
  pos_ = entry.end;
  return true;
}

std::uint32_t Matcher::store_lists(std::size_t expected_from, std::size_t unexpected_from) {
  const auto at = static_cast<std::uint32_t>(list_pool_.size());
  steps_ += (expected_.size() - expected_from) + (unexpected_.size() - unexpected_from);
  list_pool_.push_back(static_cast<std::uint32_t>(expected_.size() - expected_from));
  list_pool_.push_back(static_cast<std::uint32_t>(unexpected_.size() - unexpected_from));
  for (std::size_t i = expected_from; i < expected_.size(); ++i)
    list_pool_.push_back(static_cast<std::uint32_t>(expected_[i]));
  for (std::size_t i = unexpected_from; i < unexpected_.size(); ++i)
    list_pool_.push_back(static_cast<std::uint32_t>(unexpected_[i]));
  return at;
}

void Matcher::remember(std::uint32_t index, RuleId rule, std::uint32_t start, std::uint8_t state,
                       bool matched, bool records_node, const RunStart& run,
                       std::uint32_t attempt) {
  if (index == kNone) {
    if (matched && records_node) {
      add_live_match(run.node_slot, attempt, state);
      return;
    }
    index = new_memo_entry(rule, start, state, matched, pos_, attempt);
  }
  MemoEntry& entry = memo_[index];
  if (attempt == kNone || run.furthest > attempt) return;
  if (run.furthest == attempt && !entry.knows_equal && expected_.size() >= run.expected_size &&
      unexpected_.size() >= run.unexpected_size) {
    // Attempts at the furthest position only ever cut back to what stood there on entry or
    // later, so what stood there on entry is still a prefix of the lists.
    entry.equal_lists = store_lists(run.expected_size, run.unexpected_size);
    entry.knows_equal = true;
  } else if (run.furthest < attempt && !entry.knows_below) {
    entry.below_lists = store_lists(0, 0);
    entry.knows_below = true;
  }
}

std::uint32_t Matcher::new_memo_entry(RuleId rule, std::uint32_t start, std::uint8_t state,
                                      bool matched, std::uint32_t end, std::uint32_t attempt) {
  const auto index = static_cast<std::uint32_t>(memo_.size());
  MemoEntry entry{};
  std::uint32_t& head = memo_head_to_set(start);
  entry.next = head;
  entry.rule = rule;
  entry.state = state;
  entry.matched = matched;
  entry.end = end;
  entry.furthest_attempt = attempt;
  entry.equal_lists = kNone;
  entry.below_lists = kNone;
  memo_.push_back(entry);
  head = index;
  return index;
}

std::uint32_t& Matcher::memo_head_to_set(std::uint32_t pos) {
  std::unique_ptr<std::uint32_t[]>& page = memo_heads_[pos >> kHeadPageBits];
  if (!page) {
    constexpr std::uint32_t kPageSize = 1u << kHeadPageBits;
    page = std::make_unique_for_overwrite<std::uint32_t[]>(kPageSize);
    std::fill_n(page.get(), kPageSize, kNone);
  }
  return page[pos & ((1u << kHeadPageBits) - 1)];
}

void Matcher::add_live_match(std::uint32_t node_slot, std::uint32_t attempt, std::uint8_t state) {
  if (!live_memo_.empty()) {
    // The matches of the rules just folded into this node stand one level in: this match joins
    // them when it ended the same way.
    LiveMatch& last = live_memo_.back();
    if (last.node_slot == node_slot && last.top_level == 1 && last.attempt == attempt &&
        last.state == state && last.count < std::numeric_limits<std::uint16_t>::max()) {
      last.top_level = 0;
      ++last.count;
      return;
    }
  }
  live_memo_.push_back(LiveMatch{node_slot, attempt, 0, 1, state});
}

void Matcher::bury_nodes(std::uint32_t count) {
  // The matches whose nodes go are the newest live ones (a later match starts at or after the
  // slot of any earlier match still live), so they are popped from the back. Their entries
  // know no bookkeeping case yet; the first run that meets one teaches it.
  std::size_t keep = live_memo_.size();
  std::uint32_t lowest = live_memo_.back().node_slot;
  while (keep > 0 && live_memo_[keep - 1].node_slot >= count) {
    lowest = std::min(lowest, live_memo_[keep - 1].node_slot);
    --keep;
  }
  bury_live_matches(keep, lowest);
  live_memo_.resize(keep);
}

void Matcher::bury_live_matches(std::size_t first, std::uint32_t lowest) {
  const auto base = static_cast<std::uint32_t>(buried_nodes_.size());
  buried_nodes_.insert(buried_nodes_.end(), nodes_.begin() + lowest, nodes_.end());
  for (std::size_t i = first; i < live_memo_.size(); ++i) {
    const LiveMatch& match = live_memo_[i];
    const ParseNode& node = nodes_[match.node_slot];
    // A match's nodes end where the next sibling's begin: its own node records that.
    const std::uint32_t node_count = node.subtree_end - match.node_slot;
    // In the order the matches ended: the innermost rule first.
    for (std::uint32_t level = match.top_level + match.count; level-- > match.top_level;) {
      const ParseNode own = unfolded(match.node_slot, level);
      MemoEntry& entry = memo_[new_memo_entry(static_cast<RuleId>(own.rule), own.start, match.state,
                                              true, own.end, match.attempt)];
      entry.node_slot = match.node_slot;
      entry.node_count = node_count;
      if (level == 0) {
        entry.node_from = base + (match.node_slot - lowest);
        continue;
      }
      // The match's node was folded into an enclosing rule's after it ended (which happens only
      // over a few nodes): they are kept apart, as the match recorded them.
      entry.node_from = static_cast<std::uint32_t>(buried_nodes_.size());
      buried_nodes_.push_back(own);
      buried_nodes_.insert(buried_nodes_.end(), nodes_.begin() + match.node_slot + 1,
                           nodes_.begin() + node.subtree_end);
    }
  }
}

}  // namespace tarn::grammar::engine
