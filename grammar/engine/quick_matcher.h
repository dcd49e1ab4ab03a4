// The quick pass: the matcher's run without its error bookkeeping, for texts that parse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "grammar/engine/expr.h"
#include "grammar/engine/matcher.h"
#include "grammar/parse_tree.h"

namespace tarn::grammar::engine {

// Matching never depends on the error bookkeeping (the furthest position and the rules recorded
// there), which only a failed parse reads. So a pass that leaves it out builds the tree the
// matcher builds, with the same work counted step for step, as long as the matcher would not
// have remembered anything yet (remembered runs replay their bookkeeping, which costs work).
// This pass runs every operator as the matcher does, answers in one table lookup what the byte
// at the position decides (quick_tables.h), and gives up at the first point where its answer
// could differ from the matcher's: a run the matcher would remember, a limit reached, or the
// parse failing (whose error needs the bookkeeping). On giving up, the matcher runs from the
// start and its answer stands. Nests no deeper than the matcher and checks the same limits.
class QuickMatcher {
 public:
  QuickMatcher(const CompiledGrammar& grammar, std::string_view text, MatchLimits limits);
  QuickMatcher(const QuickMatcher&) = delete;
  QuickMatcher& operator=(const QuickMatcher&) = delete;

  // The tree Matcher::run gives, or none where this pass cannot vouch for the outcome.
  std::optional<ParseTree> run(RuleId start);
  // Work counted so far: Matcher::steps() of the same run while this pass has not given up.
  std::uint64_t steps() const { return steps_; }

 private:
  enum class Lookahead : std::uint8_t { None, Positive, Negative };
  struct Mark {
    std::uint32_t pos;
    std::uint32_t node_count;
  };
  Mark mark() const { return {pos_, static_cast<std::uint32_t>(nodes_.size())}; }
  void restore(Mark m) {
    set_pos(m.pos);
    drop_nodes(m.node_count);
  }
  // The matcher would remember the matches still live here once their nodes go.
  void drop_nodes(std::uint32_t count) {
    if (!live_.empty() && live_.back() >= count) give_up();
    nodes_.resize(count);
  }
  // Work only grows, so the matcher runs out of it exactly when the same work counted in any
  // order exceeds the budget: table answers add theirs unchecked, and the first step after
  // stops the pass. Giving up lowers the budget to nothing, so that every eval fails.
  bool stopped() const { return steps_ > step_limit_; }
  void give_up() { step_limit_ = 0; }
  bool step() { return ++steps_ > step_limit_; }
  // Every move goes through here, so that the table column of the position is at hand.
  void set_pos(std::uint32_t pos) {
    pos_ = pos;
    if (pos >= text_.size()) {
      column_ = CompiledGrammar::kEndColumn;
      return;
    }
    const auto byte = static_cast<unsigned char>(text_[pos]);
    column_ = byte < 0x80 ? byte : CompiledGrammar::kOtherColumn;
  }
  std::uint32_t column() const { return column_; }
  // Whether the table answered for the run of `id` at the byte at the position (counting its
  // work as the run would and giving its outcome), or said that ASCII byte (or the end) does
  // not decide the run (so that no failure summary and no first-byte test can answer for it
  // either), or could not say: a byte beyond ASCII, a mode without tables, near the nesting
  // limit.
  enum class Answer : std::uint8_t { Decided, ByteUndecided, NotAsked };
  Answer decided(const CompiledGrammar::Decided* table, std::uint32_t id, bool& matched) {
    const CompiledGrammar::Decided entry = table[id];
    const std::uint32_t at = column();
    if (entry.row == 0) return at == CompiledGrammar::kOtherColumn ? Answer::NotAsked : row_zero_;
    if (depth_ + entry.depth > limits_.max_depth) return Answer::NotAsked;
    const std::uint8_t cell = rows_[entry.row * CompiledGrammar::kDecidedColumns + at];
    if (cell == 0) {
      return at == CompiledGrammar::kOtherColumn ? Answer::NotAsked : Answer::ByteUndecided;
    }
    steps_ += cell & CompiledGrammar::kMaxDecidedCost;
    matched = (cell & CompiledGrammar::kDecidedMatch) != 0;
    return Answer::Decided;
  }
  // The tables of the modes: kPlainMode, kAtomicMode, then lookaheads outside atomic rules.
  struct ModeTables {
    const CompiledGrammar::Decided* exprs;
    const CompiledGrammar::Decided* rules;
    Answer row_zero;                   // what an all-undecided entry says in the mode
    const std::uint16_t* choice_skip;  // or null
  };
  void prepare_modes();
  void update_mode() {
    const ModeTables& mode = modes_[atomic_                         ? CompiledGrammar::kAtomicMode
                                    : lookahead_ == Lookahead::None ? CompiledGrammar::kPlainMode
                                                                    : 2];
    expr_decided_ = mode.exprs;
    rule_decided_ = mode.rules;
    row_zero_ = mode.row_zero;
    choice_skip_ = mode.choice_skip;
  }

  // Each entry first asks the table, inline, so that a decided run costs no call.
  bool eval(ExprId id) {
    bool matched = false;
    if (decided(expr_decided_, id, matched) == Answer::Decided) return matched;
    return eval_undecided(id);
  }
  bool invoke(RuleId rule) {
    bool matched = false;
    const Answer answer = decided(rule_decided_, rule, matched);
    if (answer == Answer::Decided) return matched;
    return invoke_undecided(rule, answer == Answer::ByteUndecided);
  }
  // Sequences and choices invoke rule items directly, as the matcher does.
  bool item(ExprId id) {
    const Expr& e = exprs_[id];
    return e.kind == ExprKind::RuleRef ? invoke(e.a) : eval(id);
  }
  bool eval_undecided(ExprId id);
  // The operator of an expression whose eval step is counted.
  bool run_expr(const Expr& expr);
  // eval for a rule's body, most often a sequence or a choice: called without a frame between.
  bool eval_body(ExprId id) {
    bool matched = false;
    if (decided(expr_decided_, id, matched) == Answer::Decided) return matched;
    if (step()) return false;
    const Expr& body = exprs_[id];
    if (body.kind == ExprKind::Sequence) return match_sequence(body);
    if (body.kind == ExprKind::Choice) return match_choice(body);
    return run_expr(body);
  }
  // `byte_undecided`: the table has ruled out a failure on the byte alone.
  bool invoke_undecided(RuleId rule, bool byte_undecided);
  bool match_sequence(const Expr& expr);
  bool match_choice(const Expr& expr);
  bool match_zero_or_more(const Expr& expr);
  bool match_one_or_more(const Expr& expr);
  bool match_predicate(const Expr& expr, bool positive);
  bool match_literal(const Expr& expr);
  bool match_literal_no_case(const Expr& expr);
  bool match_char(const Expr& expr, bool any);
  std::uint8_t mode_state() const {
    return static_cast<std::uint8_t>((atomic_ ? 1 : 0) | (static_cast<unsigned>(lookahead_) << 1));
  }
  bool cannot_begin_here(const RuleDef& rule) const;
  bool has_summary(RuleId rule) const;
  // The implicit skip between items; most positions hold no blank, which is told inline.
  void skip() {
    if (atomic_ || pos_ >= text_.size() ||
        !grammar_.skip_first.bytes.test(static_cast<unsigned char>(text_[pos_]))) {
      return;
    }
    skip_blanks_and_comments();
  }
  void skip_blanks_and_comments();
  bool skip_blanks_by_table();

  const CompiledGrammar& grammar_;
  const Expr* exprs_;
  const ExprId* children_;
  const std::uint8_t* rows_;
  std::string_view text_;
  MatchLimits limits_;
  std::uint32_t pos_ = 0;
  std::uint32_t column_ = 0;  // of pos_ (set_pos)
  std::vector<ParseNode> nodes_;
  bool atomic_ = false;
  Lookahead lookahead_ = Lookahead::None;
  // The tables of the mode; all undecided in a mode without tables.
  const CompiledGrammar::Decided* expr_decided_ = nullptr;
  const CompiledGrammar::Decided* rule_decided_ = nullptr;
  Answer row_zero_ = Answer::NotAsked;
  const std::uint16_t* choice_skip_ = nullptr;
  std::array<ModeTables, 3> modes_{};
  std::uint32_t depth_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t step_limit_;  // the work budget, 0 once given up
  // The latest short runs of atomic rules, by start position.
  struct RecentRun {
    RuleId rule = CompiledGrammar::kNoRule;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t steps = 0;  // counted by the body, after the invocation's own step
    std::uint8_t state = 0;
    bool matched = false;
  };
  static constexpr std::uint32_t kRecentRuns = 8;
  std::array<RecentRun, kRecentRuns> recent_{};
  // Atomic rules are often run again at one place (a name tried as a function name, then as a
  // variable). A run shorter than what the matcher remembers is the same run each time, so its
  // outcome and its work are replayed: the same node (an atomic rule records only its own),
  // the same steps. None where no such run is at hand.
  const RecentRun* replayable(RuleId rule, std::uint32_t start, std::uint8_t state) const;
  // Node slots of the matches the matcher would hold as live (memo.cpp), oldest first.
  std::vector<std::uint32_t> live_;
};

}  // namespace tarn::grammar::engine
