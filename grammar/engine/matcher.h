// The parse state of one run of a compiled grammar over one text, and the interpreter of its
// expressions. Each operator's matching lives in its own file (op_*.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "grammar/engine/expr.h"
#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"

namespace tarn::grammar::engine {

struct MatchLimits {
  std::uint32_t max_depth;  // nested rule invocations
  std::uint64_t max_steps;  // expressions evaluated and rules invoked over the whole parse
};

// Rule numbers of the grammar must equal the `Rule` numbers for the tree to be meaningful;
// the loader of the Cypher grammar checks that.
class Matcher {
 public:
  Matcher(const CompiledGrammar& grammar, std::string_view text, MatchLimits limits);
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  std::expected<ParseTree, GrammarError> run(RuleId start);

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
    nodes_.resize(m.node_count);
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
  bool match_optional(const Expr& expr);
  bool match_zero_or_more(const Expr& expr);
  bool match_one_or_more(const Expr& expr);
  bool match_predicate(const Expr& expr, bool positive);
  bool match_literal(const Expr& expr);
  bool match_literal_no_case(const Expr& expr);
  bool match_char_range(const Expr& expr);
  bool match_any_char();
  bool invoke(RuleId rule);
  // True when the rule cannot match at the position because of the byte there (or the end).
  bool cannot_begin_here(const RuleDef& rule) const;
  // Applies a precomputed failure summary instead of running the rule; false if there is none.
  bool fail_by_summary(RuleId rule);
  void track(RuleId rule, std::uint32_t pos, std::size_t attempts_before,
             std::size_t expected_before, std::size_t unexpected_before);
  // The implicit skip between items; does nothing while atomic.
  void skip();
  // Length in bytes of the character at the position, 0 at the end.
  std::uint32_t char_length_at(std::uint32_t pos, std::uint32_t& code_point) const;

  const CompiledGrammar& grammar_;
  std::string_view text_;
  MatchLimits limits_;
  std::uint32_t pos_ = 0;
  std::vector<ParseNode> nodes_;
  bool atomic_ = false;
  Lookahead lookahead_ = Lookahead::None;

  // Error bookkeeping: the furthest position reached and the rules recorded there.
  std::uint32_t furthest_ = 0;
  std::vector<Rule> expected_;
  std::vector<Rule> unexpected_;

  std::uint32_t depth_ = 0;
  std::uint64_t steps_ = 0;
  bool limit_reached_ = false;
};

}  // namespace tarn::grammar::engine
