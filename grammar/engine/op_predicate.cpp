// Lookahead predicates: test the item without consuming input or keeping its nodes.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_predicate(const Expr& expr, bool positive) {
  const Mark start = mark();
  const Lookahead outer = lookahead_;
  // A negative lookahead inside a negative one tests positively again.
  if (positive) {
    lookahead_ = outer == Lookahead::Negative ? Lookahead::Negative : Lookahead::Positive;
  } else {
    lookahead_ = outer == Lookahead::Negative ? Lookahead::Positive : Lookahead::Negative;
  }
  bool matched = eval(expr.a);
  lookahead_ = outer;
  restore(start);
  return positive ? matched : !matched;
}

}  // namespace tarn::grammar::engine
