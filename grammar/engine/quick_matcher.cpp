// The quick pass. Each operator runs as its counterpart in op_*.cpp and matcher.cpp does, with
// the same steps counted in the same order; only the error bookkeeping and the remembered
// results are left out, and failures the byte decides are answered by table (quick_tables.h).
#include "grammar/engine/quick_matcher.h"

#include <algorithm>

#include "base/stack_headroom.h"

namespace tarn::grammar::engine {

// Runs a compiled grammar over a text by recursion: a rule invocation evaluates its body, whose
// operators evaluate their items or invoke further rules. All of them share the position, the node
// array, the step count and the depth. The atomic flag and the lookahead choose which decision
// tables apply, so a change to either is followed by update_mode. An operator that fails gives
// back what it consumed, which lets its caller go on with the next alternative.
QuickMatcher::QuickMatcher(const CompiledGrammar& grammar, std::string_view text,
                           MatchLimits limits)
    : grammar_(grammar),
      exprs_(grammar.exprs.data()),
      children_(grammar.children.data()),
      rows_(grammar.decided_rows.data()),
      text_(text),
      limits_(limits),
      step_limit_(limits.max_steps) {
  // About one node per byte of a typical query; longer texts grow the array as they go.
  nodes_.reserve(std::min<std::size_t>(text.size() + 16, 4096));
  set_pos(0);
  prepare_modes();
  update_mode();
}

// An empty result does not say that the text is invalid: missing tables, a failed match and a
// stopped pass all end that way. A match that ends before the end of the text still yields a tree.
// The nodes are moved out and the position is not rewound, so an object serves one run.
std::optional<ParseTree> QuickMatcher::run(RuleId start) {
  // A grammar whose tables were never computed leaves every text to the matcher.
  if (grammar_.undecided.empty()) return std::nullopt;
  const bool matched = invoke(start);
  // A stop looks like a mismatch to the operators above it, and an optional or a negative
  // predicate turns that into success; a true result therefore counts only if the pass did not
  // stop.
  if (!matched || stopped()) return std::nullopt;
  return ParseTree(text_, std::move(nodes_));
}

void QuickMatcher::prepare_modes() {
  // Outside an atomic rule, a lookahead changes what normal rules do, and such runs go operator
  // by operator; so do all runs of a grammar whose tables overflowed.
  const CompiledGrammar::Decided* none = grammar_.undecided.data();
  // Each mode starts on the table that decides nothing; the loop below replaces only the plain and
  // atomic entries.
  for (ModeTables& mode : modes_) mode = {none, none, Answer::NotAsked, nullptr};
  if (grammar_.decided_rows.empty()) return;
  for (std::size_t mode : {CompiledGrammar::kPlainMode, CompiledGrammar::kAtomicMode}) {
    // These are raw pointers into the grammar's arrays, which must stay in place while the matcher
    // lives. An empty skip array becomes null, which match_choice tests before indexing.
    modes_[mode] = {
        grammar_.expr_decided[mode].data(), grammar_.rule_decided[mode].data(),
        Answer::ByteUndecided,
        grammar_.choice_skip[mode].empty() ? nullptr : grammar_.choice_skip[mode].data()};
  }
}

bool QuickMatcher::eval_undecided(ExprId id) {
  if (step()) return false;
  return run_expr(exprs_[id]);
}

bool QuickMatcher::run_expr(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Sequence:
      return match_sequence(expr);
    case ExprKind::Choice:
      return match_choice(expr);
    // The result can be dropped because a failing item has already given back its position and
    // nodes.
    case ExprKind::Optional:
      (void)eval(expr.a);
      return true;
    case ExprKind::ZeroOrMore:
      return match_zero_or_more(expr);
    case ExprKind::OneOrMore:
      return match_one_or_more(expr);
    case ExprKind::NotPredicate:
      return match_predicate(expr, false);
    case ExprKind::AndPredicate:
      return match_predicate(expr, true);
    case ExprKind::Literal:
      return match_literal(expr);
    case ExprKind::LiteralNoCase:
      return match_literal_no_case(expr);
    case ExprKind::CharRange:
      return match_char(expr, false);
    case ExprKind::AnyChar:
      return match_char(expr, true);
    case ExprKind::StartOfInput:
      return pos_ == 0;
    case ExprKind::RuleRef:
      return invoke(expr.a);
  }
  return false;
}

// With byte_undecided set, the first-byte tests below are left out. The limits are checked before
// any state changes, so an early return has nothing to undo.
bool QuickMatcher::invoke_undecided(RuleId rule_id, bool byte_undecided) {
  if (step()) return false;
  // Nesting too deep stops the whole pass: a plain false would let an enclosing choice carry on
  // with another alternative.
  if (depth_ >= limits_.max_depth || stack_nearly_exhausted_at(depth_)) {
    give_up();
    return false;
  }
  const RuleDef& rule = grammar_.rules[rule_id];
  const std::uint32_t start = pos_;
  const bool was_atomic = atomic_;

  if (rule.kind == RuleKind::Silent || rule.kind == RuleKind::SilentAtomic) {
    if (atomic_ && !byte_undecided && cannot_begin_here(rule)) return false;
    if (rule.kind == RuleKind::SilentAtomic && !atomic_) {
      atomic_ = true;
      update_mode();
    }
    ++depth_;
    const bool matched = eval(rule.body);
    --depth_;
    // They differ only if this invocation switched atomic mode on, so an enclosing atomic rule
    // stays in force.
    if (atomic_ != was_atomic) {
      atomic_ = was_atomic;
      update_mode();
    }
    return matched;
  }

  // Taken before an atomic rule sets the flag: that rule still records its own node, while the
  // rules it invokes record none.
  const bool plain = !atomic_ && lookahead_ == Lookahead::None;
  if (!byte_undecided) {
    if (plain && rule.kind == RuleKind::Normal && has_summary(rule_id)) return false;
    if ((atomic_ || rule.kind == RuleKind::Atomic) && cannot_begin_here(rule)) return false;
  }

  const auto node_slot = static_cast<std::uint32_t>(nodes_.size());
  const std::uint8_t state = mode_state();
  if (rule.kind == RuleKind::Atomic) {
    // Only runs shorter than kMemoMinSteps are stored, so a replay can skip the long-run handling
    // at the end. One node is enough, since nothing inside an atomic rule records: at slot 7 its
    // subtree_end is 8.
    if (const RecentRun* run = replayable(rule_id, start, state)) {
      steps_ += run->steps;
      if (!run->matched) return false;
      if (plain) {
        nodes_.push_back(ParseNode{static_cast<Rule>(rule_id), start, run->end, node_slot + 1});
      }
      set_pos(run->end);
      return true;
    }
  }
  // Read after the invocation's own step, which a replay has also counted by the time it adds the
  // stored steps.
  const std::uint64_t steps_before = steps_;
  if (plain) nodes_.push_back(ParseNode{static_cast<Rule>(rule_id), start, start, 0});
  if (rule.kind == RuleKind::Atomic && !atomic_) {
    atomic_ = true;
    update_mode();
  }
  ++depth_;
  const bool matched = eval_body(rule.body);
  --depth_;
  if (atomic_ != was_atomic) {
    atomic_ = was_atomic;
    update_mode();
  }
  if (matched) {
    if (plain) {
      // Fetched by slot, because pushes in the body may have moved the array. A node at slot 4
      // with three nodes below it gets subtree_end 8.
      ParseNode& node = nodes_[node_slot];
      node.end = pos_;
      node.subtree_end = static_cast<std::uint32_t>(nodes_.size());
    }
  } else {
    set_pos(start);
    drop_nodes(node_slot);
  }
  if (rule.kind == RuleKind::Atomic && !stopped() &&
      steps_ - steps_before < Matcher::kMemoMinSteps) {
    // Starts that are kRecentRuns apart share a slot and the newer run overwrites the older. A
    // stopped run is not stored, as its result reflects the limit and not the text.
    recent_[start % kRecentRuns] = RecentRun{
        rule_id, start, pos_, static_cast<std::uint32_t>(steps_ - steps_before), state, matched};
  }
  if (limits_.memoize && !stopped() && steps_ - steps_before >= Matcher::kMemoMinSteps) {
    // The matcher holds a long match that records its node as live and remembers any other
    // long run, which this pass cannot follow.
    if (matched && plain) {
      live_.push_back(node_slot);
    } else {
      // Reached by a long failure, and by a long run inside an atomic rule or a lookahead.
      give_up();
    }
  }
  return matched;
}

// The stored state must agree because the same rule can behave differently in another mode. At
// depth 10, a run of 5 steps is replayed under a maximum depth of 16 but not of 15.
const QuickMatcher::RecentRun* QuickMatcher::replayable(RuleId rule_id, std::uint32_t start,
                                                        std::uint8_t state) const {
  const RecentRun& run = recent_[start % kRecentRuns];
  // Each nested invocation counts a step, so the run nested at most `steps` levels below.
  if (run.rule != rule_id || run.start != start || run.state != state ||
      depth_ + run.steps >= limits_.max_depth) {
    return nullptr;
  }
  return &run;
}

bool QuickMatcher::cannot_begin_here(const RuleDef& rule) const {
  // At the end there is no byte to test, so only a rule that can match empty may begin.
  if (pos_ >= text_.size()) return !rule.first.nullable;
  return !rule.first.admits(static_cast<unsigned char>(text_[pos_]));
}

bool QuickMatcher::has_summary(RuleId rule_id) const {
  if (grammar_.failure_summary.empty()) return false;
  // Each rule has a row of kSummaryColumns entries, indexed by the unsigned byte, with the last
  // column for the end of the text.
  const std::uint32_t column = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_])
                                                   : CompiledGrammar::kSummaryColumns - 1;
  return grammar_.failure_summary[rule_id * CompiledGrammar::kSummaryColumns + column] !=
         CompiledGrammar::kNoSummary;
}

bool QuickMatcher::match_sequence(const Expr& expr) {
  // Marked before the first item, so a late failure also undoes the skips and nodes of the earlier
  // items.
  const Mark start = mark();
  const ExprId* items = children_ + expr.a;
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    if (i > 0) skip();
    if (!item(items[i])) {
      restore(start);
      return false;
    }
  }
  return true;
}

// The expression must be an element of exprs_ and not a copy: its offset in that array selects the
// skip row.
bool QuickMatcher::match_choice(const Expr& expr) {
  if (expr.byte_class != CompiledGrammar::kNoByteClass) {
    const ByteClass& table = grammar_.byte_classes[expr.byte_class];
    const bool at_end = pos_ >= text_.size();
    const unsigned char byte = at_end ? 0 : static_cast<unsigned char>(text_[pos_]);
    // Only an ASCII byte is a whole character by itself; higher bytes go on to the alternatives.
    if (at_end || byte < 0x80) {
      const std::uint32_t cost = at_end ? table.steps_at_end : table.steps[byte];
      if (steps_ + cost <= step_limit_) {
        steps_ += cost;
        if (at_end || !table.matches.test(byte)) return false;
        set_pos(pos_ + 1);
        return true;
      }
    }
  }
  const ExprId* alternatives = children_ + expr.a;
  std::uint32_t first = 0;
  if (choice_skip_ != nullptr) {
    // The leading alternatives that fail on this byte, skipped with their work counted.
    const std::uint16_t row = choice_skip_[&expr - exprs_];
    if (row != 0) {
      const CompiledGrammar::ChoiceSkip skip =
          grammar_.choice_skip_rows[row * CompiledGrammar::kDecidedColumns + column_];
      // At depth 98 with a skip depth of 3 and a limit of 100, the alternatives run one by one.
      if (skip.alternatives != 0 && depth_ + skip.depth <= limits_.max_depth) {
        steps_ += skip.cost;
        first = skip.alternatives;
      }
    }
  }
  for (std::uint32_t i = first; i < expr.b; ++i) {
    if (item(alternatives[i])) return true;
  }
  return false;
}

bool QuickMatcher::match_zero_or_more(const Expr& expr) {
  if (!eval(expr.a)) return true;
  while (true) {
    // Marked before the skip: on "a a " the second item ends at 3, the skip reaches 4, the item
    // fails and the position returns to 3.
    const Mark before = mark();
    skip();
    if (!eval(expr.a) || pos_ == before.pos) {
      restore(before);
      return true;
    }
  }
}

bool QuickMatcher::match_one_or_more(const Expr& expr) {
  if (!eval(expr.a)) return false;
  skip();
  // Marked after the skip: "a " ends at 2 here, but at 1 in match_zero_or_more.
  const Mark after_skip = mark();
  if (!eval(expr.a) || pos_ == after_skip.pos) {
    restore(after_skip);
    return true;
  }
  while (true) {
    const Mark before = mark();
    skip();
    if (!eval(expr.a) || pos_ == before.pos) {
      restore(before);
      return true;
    }
  }
}

bool QuickMatcher::match_predicate(const Expr& expr, bool positive) {
  const Mark start = mark();
  const Lookahead outer = lookahead_;
  if (positive) {
    lookahead_ = outer == Lookahead::Negative ? Lookahead::Negative : Lookahead::Positive;
  } else {
    lookahead_ = outer == Lookahead::Negative ? Lookahead::Positive : Lookahead::Negative;
  }
  // The item needs the tables of its own lookahead and the caller those it had, hence an update on
  // both sides of the evaluation.
  update_mode();
  const bool matched = eval(expr.a);
  lookahead_ = outer;
  update_mode();
  restore(start);
  return positive ? matched : !matched;
}

bool QuickMatcher::match_literal(const Expr& expr) {
  // Relies on the position never passing the text size, since the unsigned difference would wrap.
  if (text_.size() - pos_ < expr.b) return false;
  const char* here = text_.data() + pos_;
  const char* literal = grammar_.pool.data() + expr.a;
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    if (here[i] != literal[i]) return false;
  }
  set_pos(pos_ + expr.b);
  return true;
}

bool QuickMatcher::match_literal_no_case(const Expr& expr) {
  if (text_.size() - pos_ < expr.b) return false;
  // Both sides are folded, so the case stored in the grammar does not matter: 'Q' (81) compares as
  // 113. Bytes outside A to Z compare exactly.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    if (fold(static_cast<unsigned char>(text_[pos_ + i])) !=
        fold(static_cast<unsigned char>(grammar_.pool[expr.a + i]))) {
      return false;
    }
  }
  set_pos(pos_ + expr.b);
  return true;
}

bool QuickMatcher::match_char(const Expr& expr, bool any) {
  std::uint32_t code_point = 0;
  const std::uint32_t length = char_length_at(text_, pos_, code_point);
  if (length == 0 || (!any && (code_point < expr.a || code_point > expr.b))) return false;
  set_pos(pos_ + length);
  return true;
}

// Blanks are skipped again after each comment. Both rules must consume something when they match,
// or the loops would not end.
void QuickMatcher::skip_blanks_and_comments() {
  const RuleId whitespace = grammar_.whitespace_rule;
  const RuleId comment = grammar_.comment_rule;
  if (whitespace != CompiledGrammar::kNoRule && !skip_blanks_by_table()) {
    while (invoke(whitespace)) {
    }
  }
  if (comment == CompiledGrammar::kNoRule) return;
  while (invoke(comment)) {
    if (whitespace != CompiledGrammar::kNoRule && !skip_blanks_by_table()) {
      while (invoke(whitespace)) {
      }
    }
  }
}

// True means the blanks are finished. False leaves the rest to the whitespace rule, which
// continues after any blanks already taken here.
bool QuickMatcher::skip_blanks_by_table() {
  if (grammar_.whitespace_class == CompiledGrammar::kNoByteClass) return false;
  if (stopped() || depth_ >= limits_.max_depth || stack_nearly_exhausted_at(depth_)) return false;
  const ByteClass& table = grammar_.byte_classes[grammar_.whitespace_class];
  while (true) {
    const bool at_end = pos_ >= text_.size();
    const unsigned char byte = at_end ? 0 : static_cast<unsigned char>(text_[pos_]);
    if (!at_end && byte >= 0x80) return false;
    const std::uint64_t cost = 2 + (at_end ? table.steps_at_end : table.steps[byte]);
    if (steps_ + cost > step_limit_) return false;
    steps_ += cost;
    // The byte that ends the blanks has been charged too, like the rule's last, failing try.
    if (at_end || !table.matches.test(byte)) return true;
    set_pos(pos_ + 1);
  }
}

}  // namespace tarn::grammar::engine
