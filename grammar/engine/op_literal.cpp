// Literal texts, exact or with ASCII letters compared without regard to case.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

bool Matcher::match_literal(const Expr& expr) {
  if (text_.size() - pos_ < expr.b) return false;
  // Literals are a few bytes long, and most tries fail on the first one.
  const char* here = text_.data() + pos_;
  const char* literal = grammar_.pool.data() + expr.a;
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    if (here[i] != literal[i]) return false;
  }
  pos_ += expr.b;
  return true;
}

bool Matcher::match_literal_no_case(const Expr& expr) {
  if (text_.size() - pos_ < expr.b) return false;
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (std::uint32_t i = 0; i < expr.b; ++i) {
    if (fold(static_cast<unsigned char>(text_[pos_ + i])) !=
        fold(static_cast<unsigned char>(grammar_.pool[expr.a + i]))) {
      return false;
    }
  }
  pos_ += expr.b;
  return true;
}

}  // namespace tarn::grammar::engine
