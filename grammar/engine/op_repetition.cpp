// Optional items and greedy repetitions. Each further repetition of x* is the implicit skip
// followed by x; when x fails, the skip before it is given back too. x+ reads as x followed by
// x*, so the skip between the first x and the rest stays consumed even when no second x
// follows: "$1 " in "$1 LIMIT 2" keeps its blank, "$12" in "$12 LIMIT 2" does not.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_optional(const Expr& expr) {
  (void)eval(expr.a);
  return true;
}

bool Matcher::match_zero_or_more(const Expr& expr) {
  if (!eval(expr.a)) return true;
  while (true) {
    const Mark before = mark();
    skip();
    // The loader refuses repetitions of what can match empty; the position test only guards
    // against an endless loop should that check ever be bypassed.
    if (!eval(expr.a) || pos_ == before.pos) {
      restore(before);
      return true;
    }
  }
}

bool Matcher::match_one_or_more(const Expr& expr) {
  if (!eval(expr.a)) return false;
  skip();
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

}  // namespace tarn::grammar::engine
