// The parse state of one run of a compiled grammar over one text, and the interpreter of its
// expressions. Each operator's matching lives in its own file (op_*.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "base/stack_headroom.h"
#include "grammar/engine/expr.h"
#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"

namespace tarn::grammar::engine {

struct MatchLimits {
  std::uint32_t max_depth;  // nested rule invocations
  std::uint64_t max_steps;  // expressions evaluated and rules invoked over the whole parse
  // Remember rule results per position so that backtracking never runs a rule twice at one
  // place; off only to check that remembering changes no outcome.
  bool memoize = true;
  // Replay cheap atomic matches met again at their place (Matcher::AtomicMatch); off only to
  // check that replaying changes no outcome and no count of work.
  bool replay_atomic_matches = true;
};

// Length in bytes of the UTF-8 character at `pos`, 0 at the end, with its code point; malformed
// text is read byte by byte.
std::uint32_t char_length_at(std::string_view text, std::uint32_t pos, std::uint32_t& code_point);

// Rule numbers of the grammar must equal the `Rule` numbers for the tree to be meaningful;
// the loader of the Cypher grammar checks that.
class Matcher {
 public:
  Matcher(const CompiledGrammar& grammar, std::string_view text, MatchLimits limits);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  std::expected<ParseTree, GrammarError> run(RuleId start);
  // Work done so far, in the unit of MatchLimits::max_steps.
  std::uint64_t steps() const { return steps_; }

  // Runs cheaper than this get no remembered entry: running them again costs little more than
  // replaying, and most never run again. Measured: 8 to 512 give the same work on nested input
  // (512 a little less where a run backtracks over remembered matches), and 512 parses a
  // 200-character statement with a sixteenth less work than 128; 2048 gains little more.
  static constexpr std::uint64_t kMemoMinSteps = 512;

  // Runs `rule` at the start of the text, which it must fail to match, and returns the rules
  // it recorded there in the order recorded, duplicates kept. Used to build failure summaries.
  std::vector<Rule> failure_attempts(RuleId rule);

 private:
  enum class Lookahead : std::uint8_t { None, Positive, Negative };

  struct Mark {
    std::uint32_t pos;
    std::uint32_t node_count;
  };
  Mark mark() const { return {pos_, static_cast<std::uint32_t>(nodes_.size())}; }
  void restore(Mark m) {
    pos_ = m.pos;
    drop_nodes(m.node_count);
  }
  // Cuts the recorded nodes back to `count`, first saving those a remembered success refers to.
  void drop_nodes(std::uint32_t count) {
    if (!live_memo_.empty() && live_memo_.back().node_slot >= count) bury_nodes(count);
    nodes_.resize(count);
  }

  // Every eval that fails leaves the position and the nodes as they were. Once a limit is
  // reached every eval fails, so the parse unwinds at once.
  bool eval(ExprId id);
  bool over_step_limit() {
    if (limit_reached_) return true;
    if (++steps_ > limits_.max_steps) limit_reached_ = true;
    return limit_reached_;
  }
  bool match_sequence(const Expr& expr);
  bool match_choice(const Expr& expr);
  // Fails the choice's leading alternatives that fail here without running (leading_failures.h)
  // as their invocations would, and returns how many; 0 where they must run one by one.
  std::uint32_t fail_leading_alternatives(const Expr& expr);
  // Counts and records what evaluating the item of an Optional or ZeroOrMore would, where the
  // byte tells that it fails at once (empty_tails.h), and returns true; false where it must run.
  bool matches_empty_by_table(const Expr& expr) {
    if (expr.empty_tail == CompiledGrammar::kNoEmptyTail || atomic_ ||
        lookahead_ != Lookahead::None) {
      return false;
    }
    return match_empty_tail(expr);
  }
  bool match_empty_tail(const Expr& expr);
  bool match_optional(const Expr& expr);
  bool match_zero_or_more(const Expr& expr);
  // A ZeroOrMore whose table has been consulted and left it to run (or that has none).
  bool repeat_item(const Expr& expr);
  bool match_one_or_more(const Expr& expr);
  bool match_predicate(const Expr& expr, bool positive);
  bool match_literal(const Expr& expr);
  bool match_literal_no_case(const Expr& expr);
  bool match_char_range(const Expr& expr);
  bool match_any_char();
  // The outcomes an invocation knows before it records anything (a limit reached, a silent rule
  // that cannot begin at an atomic position, a failure summary) are decided here, inline in the
  // caller; the rest runs in run_rule (op_rule_ref.cpp). Most invocations of a parse end here.
  bool invoke(RuleId rule_id) {
    if (over_step_limit()) return false;
    if (depth_ >= limits_.max_depth || stack_floor_.reached()) {
      limit_reached_ = true;
      return false;
    }
    const RuleDef& rule = grammar_.rules[rule_id];
    if (rule.kind == RuleKind::Normal) {
      if (!atomic_ && lookahead_ == Lookahead::None && fail_by_summary(rule_id)) return false;
    }
    // Where nothing inside the rule can record anything (it runs atomically), a first byte
    // that cannot begin it decides the outcome without running the body. Only an atomic rule
    // invoked outside atomic running records its failure; a silent one records nothing itself.
    if ((atomic_ || rule.kind == RuleKind::Atomic) && cannot_begin_here(rule)) {
      if (!atomic_ && lookahead_ != Lookahead::Negative) {
        note_attempt(pos_);
        if (pos_ >= furthest_) record_expected(static_cast<Rule>(rule_id));
      }
      return false;
    }
    return run_rule(rule_id, rule);
  }
  bool run_rule(RuleId rule_id, const RuleDef& rule);
  // A name is often tried at one place by several alternatives (a function's namespace, then a
  // variable). An atomic rule's match outside atomic running and lookaheads records nothing but
  // its node, and one that took fewer than kMemoMinSteps left no remembered entry, so running
  // it again there would count the same work and give the same node: such matches are kept by
  // position and replayed, where no limit could trip inside the run.
  struct AtomicMatch {
    std::uint32_t pos = 0xFFFFFFFF;
    std::uint32_t end = 0;
    std::uint32_t rule = 0;
    std::uint32_t steps = 0;
  };
  static constexpr std::uint32_t kAtomicMatches = 16;
  // Stack a nested invocation takes at most, in any build, for the replay's stack check.
  static constexpr std::size_t kStackPerNesting = 4096;
  bool replay_atomic_match(RuleId rule_id, const RuleDef& rule);
  // True when the rule cannot match at the position because of the byte there (or the end).
  bool cannot_begin_here(const RuleDef& rule) const {
    if (pos_ >= text_.size()) return !rule.first.nullable;
    return !rule.first.admits(static_cast<unsigned char>(text_[pos_]));
  }
  // Applies a precomputed failure summary instead of running the rule; false if there is none.
  bool fail_by_summary(RuleId rule_id) {
    if (grammar_.failure_summary.empty()) return false;
    const std::uint32_t column = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_])
                                                     : CompiledGrammar::kSummaryColumns - 1;
    const std::uint32_t at =
        grammar_.failure_summary[rule_id * CompiledGrammar::kSummaryColumns + column];
    if (at == CompiledGrammar::kNoSummary) return false;
    const std::uint16_t* pool = grammar_.summary_pool.data() + at;
    if (pool[0] == 0) return true;
    note_attempt(pos_);
    if (pos_ >= furthest_) record_summary(pool);
    return true;
  }
  // REQUIRES: pos_ >= furthest_. Records a summary's rules (count, then ids) as running would.
  void record_summary(const std::uint16_t* pool);
  // REQUIRES: pos_ >= furthest_. Records that `rule` failed here, with nothing inside recorded.
  void record_expected(Rule rule);
  struct RunStart;
  // Records the failure of `rule`, begun at `pos` as `run` tells, as the error lists keep it.
  void track(RuleId rule, std::uint32_t pos, const RunStart& run);
  // Remembered results (memo.cpp). An invocation's effect on the error bookkeeping depends only
  // on how the furthest position F it meets compares with Q, the furthest position at which
  // anything inside it tried to record: F > Q leaves the bookkeeping alone, F == Q appends the
  // same rules every time, and F < Q always leaves the same lists at Q. Each case is learnt from
  // a run that met it, and replayed from then on.
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct MemoEntry {
    std::uint32_t next;  // the next entry at the same position, or kNone
    std::uint32_t rule;
    std::uint8_t state;  // atomic and lookahead mode, which decide what a run does
    bool matched;
    bool knows_equal;                // F == Q has been met: `equal_lists` holds the appended rules
    bool knows_below;                // F < Q has been met: `below_lists` holds the lists left at Q
    std::uint32_t end;               // position after a match
    std::uint32_t node_slot;         // index of the first node when it was recorded
    std::uint32_t node_from;         // where the nodes are now: nodes_ (live) or buried_nodes_
    std::uint32_t node_count;        // nodes recorded by a match, own node included
    std::uint32_t furthest_attempt;  // Q, or kNone when nothing inside tried to record
    std::uint32_t equal_lists;       // offsets into list_pool_, or kNone
    std::uint32_t below_lists;
  };
  std::uint8_t memo_state() const {
    return static_cast<std::uint8_t>((atomic_ ? 1 : 0) | (static_cast<unsigned>(lookahead_) << 1));
  }
  std::uint32_t find_memo(RuleId rule, std::uint32_t pos, std::uint8_t state) const;
  // Replays an entry if it answers for the bookkeeping as it stands; false when it does not.
  bool replay_memo(std::uint32_t index, bool records_node);
  // What the run of `rule` at `start` learnt, once its outcome is known.
  struct RunStart {
    std::uint32_t furthest;
    std::uint32_t expected_size;
    std::uint32_t unexpected_size;
    std::uint32_t node_slot;
  };
  void remember(std::uint32_t index, RuleId rule, std::uint32_t start, std::uint8_t state,
                bool matched, bool records_node, const RunStart& run, std::uint32_t attempt);
  std::uint32_t new_memo_entry(RuleId rule, std::uint32_t start, std::uint8_t state, bool matched,
                               std::uint32_t end, std::uint32_t attempt);
  void note_attempt(std::uint32_t pos) {
    if (attempt_ == kNone || pos > attempt_) attempt_ = pos;
  }
  std::uint32_t store_lists(std::size_t expected_from, std::size_t unexpected_from);
  void bury_nodes(std::uint32_t count);
  // Stores the node at `slot` and its only child as one node when the child has the same span
  // and at most kMaxFoldedSubtree nodes (node_folding.cpp); a tree reads the same either way.
  static constexpr std::uint32_t kMaxFoldedSubtree = 32;
  void fold_only_child(std::uint32_t slot) {
    // Most nodes have no child or several: decided here, without a call.
    const std::uint32_t child_slot = slot + 1;
    const auto size = static_cast<std::uint32_t>(nodes_.size());
    if (size <= child_slot || nodes_[child_slot].subtree_end != size) return;
    fold_the_only_child(slot);
  }
  // REQUIRES: the node at `slot` has exactly one child.
  void fold_the_only_child(std::uint32_t slot);
  // The node at `slot` seen `levels` rules into its folded run, as a node of its own.
  ParseNode unfolded(std::uint32_t slot, std::uint32_t levels) const;
  // Makes the entries of the live matches from `first` on, whose nodes go (memo.cpp).
  void bury_live_matches(std::size_t first, std::uint32_t lowest);

  // The implicit skip between items; does nothing while atomic, or before a byte that can
  // begin neither blanks nor a comment (decided inline in the caller).
  void skip() {
    if (atomic_ || pos_ >= text_.size() ||
        !grammar_.skip_first.bytes.test(static_cast<unsigned char>(text_[pos_]))) {
      return;
    }
    skip_blanks_and_comments();
  }
  void skip_blanks_and_comments();
  // Runs `while (invoke(whitespace rule)) {}` by table, counting the same work, while the
  // bytes are ASCII and the limits are not near; false when the rest must run rule by rule.
  bool skip_blanks_by_table();
  // Counts the work of `invoke(comment rule)` where the byte there tells it fails, as the
  // invocation would, and returns true; false when the invocation must run.
  bool comment_fails_by_table();
  // Length in bytes of the character at the position, 0 at the end.
  std::uint32_t char_length_at(std::uint32_t pos, std::uint32_t& code_point) const {
    return engine::char_length_at(text_, pos, code_point);
  }

  static constexpr std::size_t kFirstNodes = 256;
  static constexpr std::size_t kFirstAttempts = 32;

  const CompiledGrammar& grammar_;
  std::string_view text_;
  MatchLimits limits_;
  std::uint32_t pos_ = 0;
  std::vector<ParseNode> nodes_;
  // The runs the nodes name: those the thread's last parses made, shared, until this parse
  // makes one they lack and so a copy of its own.
  std::shared_ptr<const FoldedRules> shared_runs_;
  std::shared_ptr<FoldedRules> own_runs_;
  const FoldedRules& folded() const { return own_runs_ ? *own_runs_ : *shared_runs_; }
  bool atomic_ = false;
  Lookahead lookahead_ = Lookahead::None;

  // Error bookkeeping: the furthest position reached and the rules recorded there.
  std::uint32_t furthest_ = 0;
  std::vector<Rule> expected_;
  std::vector<Rule> unexpected_;

  std::uint32_t depth_ = 0;
  StackFloor stack_floor_;  // of the thread parsing
  std::uint64_t steps_ = 0;
  bool limit_reached_ = false;

  // The remembered results: per position the first entry, chained through `next`. The heads sit
  // in pages made when an entry first lands in them: most positions of a long text never get
  // one, and a head for every byte would cost four bytes per byte of text.
  static constexpr std::uint32_t kHeadPageBits = 10;
  std::uint32_t memo_head(std::uint32_t pos) const {
    const std::unique_ptr<std::uint32_t[]>& page = memo_heads_[pos >> kHeadPageBits];
    return page ? page[pos & ((1u << kHeadPageBits) - 1)] : kNone;
  }
  std::uint32_t& memo_head_to_set(std::uint32_t pos);
  std::vector<std::unique_ptr<std::uint32_t[]>> memo_heads_;
  std::vector<MemoEntry> memo_;
  std::vector<std::uint32_t> list_pool_;  // per list pair: expected size, unexpected size, rules
  // Matches whose nodes are still in nodes_, in the order they ended. A match is remembered only
  // once its nodes are backtracked over, since nothing can invoke the rule at that position
  // again before then; most matches of a parse are kept and never need an entry. One entry
  // stands for the matches of `count` rules of one stored node's folded run, from `top_level`
  // inwards, that ended with the same recording attempt in the same mode, innermost first: the
  // expression ladder over each item of a long list is one or two entries, not one per rule.
  // Each match's rule, start and end are those of the node seen at its level.
  struct LiveMatch {
    std::uint32_t node_slot;
    std::uint32_t attempt;
    std::uint16_t top_level;  // rules of the node's run above the outermost match
    std::uint16_t count;
    std::uint8_t state;
  };
  void add_live_match(std::uint32_t node_slot, std::uint32_t attempt, std::uint8_t state);
  std::vector<LiveMatch> live_memo_;
  std::vector<ParseNode> buried_nodes_;  // nodes of remembered matches that were backtracked
  std::uint32_t attempt_ = kNone;        // furthest recording attempt in the running invocation
  std::array<AtomicMatch, kAtomicMatches> atomic_matches_{};

  // The bookkeeping lists of the last parse on this thread, emptied, with their room: a parse
  // takes them over instead of growing lists of its own from nothing (matcher.cpp).
  struct KeptLists {
    std::vector<Rule> expected;
    std::vector<Rule> unexpected;
    std::vector<MemoEntry> memo;
    std::vector<std::uint32_t> list_pool;
    std::vector<LiveMatch> live_memo;
    std::vector<ParseNode> buried_nodes;
    std::unique_ptr<std::uint32_t[]> first_head_page;  // every head kNone
  };
  static thread_local KeptLists kept_lists_;
  // Calls `visit(list, kept)` for each bookkeeping list and its kept twin: taking and keeping
  // walk the same pairs.
  template <class Visit>
  void each_kept_list(Visit&& visit) {
    visit(expected_, kept_lists_.expected);
    visit(unexpected_, kept_lists_.unexpected);
    visit(memo_, kept_lists_.memo);
    visit(list_pool_, kept_lists_.list_pool);
    visit(live_memo_, kept_lists_.live_memo);
    visit(buried_nodes_, kept_lists_.buried_nodes);
  }
  void take_kept_lists();
  void keep_lists();
};

}  // namespace tarn::grammar::engine
