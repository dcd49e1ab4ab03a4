// Optional items and greedy repetitions. Each further repetition is the implicit skip followed
// by the item; when the item fails, the skip before it is given back too.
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
