// Rule invocation: node recording, atomicity, the nesting and invocation limits, and the
// furthest-position bookkeeping that parse errors are built from.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::run_rule(RuleId rule_id, const RuleDef& rule) {
  const std::uint32_t start = pos_;

  if (rule.kind == RuleKind::Silent || rule.kind == RuleKind::SilentAtomic) {
    // Whatever a silent rule invokes records as usual.
    const bool was_atomic = atomic_;
    if (rule.kind == RuleKind::SilentAtomic) atomic_ = true;
    ++depth_;
    bool matched = eval(rule.body);
    --depth_;
    atomic_ = was_atomic;
    return matched;
  }

  const bool tracks = !atomic_;
  const bool records_node = !atomic_ && lookahead_ == Lookahead::None;
  const bool keeps_match =
      records_node && rule.kind == RuleKind::Atomic && limits_.replay_atomic_matches;
  if (keeps_match && replay_atomic_match(rule_id, rule)) return true;
  const std::uint8_t state = memo_state();
  std::uint32_t memo_index = kNone;
  if (limits_.memoize && !memo_.empty()) {
    memo_index = find_memo(rule_id, start, state);
    if (memo_index != kNone && replay_memo(memo_index, records_node))
      return memo_[memo_index].matched;
  }
  const RunStart run{furthest_, static_cast<std::uint32_t>(expected_.size()),
                     static_cast<std::uint32_t>(unexpected_.size()),
                     static_cast<std::uint32_t>(nodes_.size())};
  const std::uint64_t steps_before = steps_;
  const std::uint32_t outer_attempt = attempt_;
  attempt_ = kNone;

  if (records_node) {
    nodes_.push_back(ParseNode{
        .rule = static_cast<Rule>(rule_id), .start = start, .end = start, .subtree_end = 0});
  }
  const bool was_atomic = atomic_;
  if (rule.kind == RuleKind::Atomic) atomic_ = true;
  ++depth_;
  const bool matched = eval(rule.body);
  --depth_;
  atomic_ = was_atomic;
  if (matched) {
    if (records_node) {
      ParseNode& node = nodes_[run.node_slot];
      node.end = pos_;
      node.subtree_end = static_cast<std::uint32_t>(nodes_.size());
      fold_only_child(run.node_slot);
    }
  } else {
    pos_ = start;
    drop_nodes(run.node_slot);
  }
  if (tracks && matched == (lookahead_ == Lookahead::Negative)) {
    track(rule_id, start, run);
  }

  const std::uint32_t attempt = attempt_;
  attempt_ = outer_attempt;
  if (attempt != kNone) note_attempt(attempt);
  // Cheap runs are not worth an entry; whatever made them cheap makes running them again cheap.
  if (limits_.memoize && !limit_reached_ &&
      (memo_index != kNone || steps_ - steps_before >= kMemoMinSteps)) {
    remember(memo_index, rule_id, start, state, matched, records_node, run, attempt);
  } else if (keeps_match && matched && memo_index == kNone && !limit_reached_) {
    atomic_matches_[start % kAtomicMatches] =
        AtomicMatch{start, pos_, rule_id, static_cast<std::uint32_t>(steps_ - steps_before)};
  }
  return matched;
}

bool Matcher::replay_atomic_match(RuleId rule_id, const RuleDef& rule) {
  const AtomicMatch& match = atomic_matches_[pos_ % kAtomicMatches];
  if (match.pos != pos_ || match.rule != rule_id) return false;
  // The run's invocations check the limits at every level inside: where one could trip, the
  // rule runs and trips it where it would.
  if (rule.nesting == RuleDef::kUnbounded || steps_ + match.steps > limits_.max_steps ||
      depth_ + 1 + rule.nesting >= limits_.max_depth ||
      stack_floor_.reached((rule.nesting + 1) * kStackPerNesting)) {
    return false;
  }
  steps_ += match.steps;
  nodes_.push_back(ParseNode{.rule = static_cast<Rule>(rule_id),
                             .start = pos_,
                             .end = match.end,
                             .subtree_end = static_cast<std::uint32_t>(nodes_.size() + 1)});
  pos_ = match.end;
  return true;
}

void Matcher::record_summary(const std::uint16_t* pool) {
  // As if the rule had run: its attempts stand at this position after what was there before.
  if (pos_ > furthest_) {
    expected_.clear();
    unexpected_.clear();
    furthest_ = pos_;
  }
  const std::uint16_t count = pool[0];
  for (std::uint16_t i = 1; i <= count; ++i) expected_.push_back(static_cast<Rule>(pool[i]));
}

void Matcher::record_expected(Rule rule) {
  if (pos_ > furthest_) {
    expected_.clear();
    unexpected_.clear();
    furthest_ = pos_;
  }
  expected_.push_back(rule);
}

void Matcher::track(RuleId rule_id, std::uint32_t pos, const RunStart& run) {
  // What stood at this position when the rule began (nothing, if the furthest was elsewhere).
  const bool began_furthest = run.furthest == pos;
  const std::size_t expected_before = began_furthest ? run.expected_size : 0;
  const std::size_t unexpected_before = began_furthest ? run.unexpected_size : 0;
  const std::size_t attempts_before = expected_before + unexpected_before;
  note_attempt(pos);
  const std::size_t attempts_now = furthest_ == pos ? expected_.size() + unexpected_.size() : 0;
  // A single attempt recorded inside the rule at this position stands for the rule.
  if (attempts_now > attempts_before && attempts_now - attempts_before == 1) return;
  if (furthest_ == pos) {
    expected_.resize(expected_before);
    unexpected_.resize(unexpected_before);
  } else if (pos > furthest_) {
    expected_.clear();
    unexpected_.clear();
    furthest_ = pos;
  }
  if (furthest_ == pos) {
    (lookahead_ == Lookahead::Negative ? unexpected_ : expected_)
        .push_back(static_cast<Rule>(rule_id));
  }
}

}  // namespace tarn::grammar::engine
