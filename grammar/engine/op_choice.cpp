// Ordered choice: the first alternative that matches wins and is never reconsidered.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_choice(const Expr& expr) {
  const ExprId* alternatives = grammar_.children.data() + expr.a;
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    const Expr& alternative = grammar_.exprs[alternatives[i]];
    if (alternative.kind == ExprKind::RuleRef ? invoke(alternative.a) : eval(alternatives[i]))
      return true;
  }
  return false;
}

}  // namespace tarn::grammar::engine
