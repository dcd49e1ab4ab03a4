// Ordered choice: the first alternative that matches wins and is never reconsidered.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_choice(const Expr& expr) {
  if (expr.byte_class != CompiledGrammar::kNoByteClass) {
    // Decided by table where the byte is ASCII and the work fits the limit; otherwise the
    // alternatives run one by one, which trips the limit at the same place.
    const ByteClass& table = grammar_.byte_classes[expr.byte_class];
    const bool at_end = pos_ >= text_.size();
    const unsigned char byte = at_end ? 0 : static_cast<unsigned char>(text_[pos_]);
    if (at_end || byte < 0x80) {
      const std::uint32_t cost = at_end ? table.steps_at_end : table.steps[byte];
      if (steps_ + cost <= limits_.max_steps) {
        steps_ += cost;
        if (at_end || !table.matches.test(byte)) return false;
        ++pos_;
        return true;
      }
    }
  }
  const ExprId* alternatives = grammar_.children.data() + expr.a;
  std::uint32_t first = 0;
  if (expr.leading_failures != CompiledGrammar::kNoLeadingFailures && !atomic_ &&
      lookahead_ == Lookahead::None) {
    first = fail_leading_alternatives(expr);
  }
  for (std::uint32_t i = first; i < expr.b; ++i) {
    const Expr& alternative = grammar_.exprs[alternatives[i]];
    if (alternative.kind == ExprKind::RuleRef ? invoke(alternative.a) : eval(alternatives[i]))
      return true;
  }
  return false;
}

std::uint32_t Matcher::fail_leading_alternatives(const Expr& expr) {
  const std::uint32_t column = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_])
                                                   : CompiledGrammar::kSummaryColumns - 1;
  const LeadingFailures& leading =
      grammar_.leading_failures[expr.leading_failures * CompiledGrammar::kSummaryColumns + column];
  // Each alternative's invocation counts a step and checks the nesting: where any of them could
  // trip a limit, they run one by one and trip it where they would.
  if (leading.count == 0 || limit_reached_ || steps_ + leading.count > limits_.max_steps ||
      depth_ >= limits_.max_depth || stack_floor_.reached()) {
    return 0;
  }
  steps_ += leading.count;
  const std::uint16_t* pool = grammar_.summary_pool.data() + leading.summary;
  if (pool[0] != 0) {
    note_attempt(pos_);
    if (pos_ >= furthest_) record_summary(pool);
  }
  return leading.count;
}

}  // namespace tarn::grammar::engine
