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
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    const Expr& alternative = grammar_.exprs[alternatives[i]];
    if (alternative.kind == ExprKind::RuleRef ? invoke(alternative.a) : eval(alternatives[i]))
      return true;
  }
  return false;
}

}  // namespace tarn::grammar::engine
