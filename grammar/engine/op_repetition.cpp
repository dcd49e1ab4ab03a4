// Optional items and greedy repetitions. Each further repetition of x* is the implicit skip
// followed by x; when x fails, the skip before it is given back too. x+ reads as x followed by
// x*, so the skip between the first x and the rest stays consumed even when no second x
// follows: "$1 " in "$1 LIMIT 2" keeps its blank, "$12" in "$12 LIMIT 2" does not.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_optional(const Expr& expr) {
  if (matches_empty_by_table(expr)) return true;
  (void)eval(expr.a);
  return true;
}

bool Matcher::match_zero_or_more(const Expr& expr) {
  if (matches_empty_by_table(expr)) return true;
  return repeat_item(expr);
}

bool Matcher::repeat_item(const Expr& expr) {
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

bool Matcher::match_empty_tail(const Expr& expr) {
  const bool at_end = pos_ >= text_.size();
  const std::uint32_t column =
      at_end ? CompiledGrammar::kSummaryColumns - 1 : static_cast<unsigned char>(text_[pos_]);
  const EmptyTail& tail =
      grammar_.empty_tails[expr.empty_tail * CompiledGrammar::kSummaryColumns + column];
  // The item's invocations count a step each and check the nesting a few frames lower: where
  // any limit could trip, the item runs and trips it where it would.
  constexpr std::size_t kFramesOfTheItem = 4096;
  if (tail.steps == 0 || limit_reached_ || steps_ + tail.steps > limits_.max_steps ||
      depth_ >= limits_.max_depth || stack_floor_.reached(kFramesOfTheItem)) {
    return false;
  }
  steps_ += tail.steps;
  const std::uint16_t* pool = grammar_.summary_pool.data() + tail.summary;
  if (pool[0] != 0) {
    note_attempt(pos_);
    if (pos_ >= furthest_) record_summary(pool);
  }
  return true;
}

}  // namespace tarn::grammar::engine
