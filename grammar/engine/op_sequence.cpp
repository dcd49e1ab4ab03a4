// Sequence: every item in order, with the implicit skip between items.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_sequence(const Expr& expr) {
  const Mark start = mark();
  const ExprId* items = grammar_.children.data() + expr.a;
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    if (i > 0) skip();
    // Rule references are invoked directly: one native frame less per nesting level. So is a
    // tail that has a table (an Optional or a ZeroOrMore, which always match), after the step
    // its evaluation counts.
    const Expr& item = grammar_.exprs[items[i]];
    if (item.empty_tail != CompiledGrammar::kNoEmptyTail) {
      if (over_step_limit()) {
        restore(start);
        return false;
      }
      // Where the table leaves the item to run, it runs without consulting the table again.
      if (!matches_empty_by_table(item)) {
        (void)(item.kind == ExprKind::Optional ? eval(item.a) : repeat_item(item));
      }
      continue;
    }
    if (!(item.kind == ExprKind::RuleRef ? invoke(item.a) : eval(items[i]))) {
      restore(start);
      return false;
    }
  }
  return true;
}

}  // namespace tarn::grammar::engine
