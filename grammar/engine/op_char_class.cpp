// Single characters: a code-point range, or any character.
#include "grammar/engine/matcher.h"

namespace tarn::grammar::engine {

// Both functions decode one code point at the current position and advance by its byte length, so
// a zero length or a refused character leaves the position where it was.
bool Matcher::match_char_range(const Expr& expr) {
  std::uint32_t code_point = 0;
  std::uint32_t length = char_length_at(pos_, code_point);
  if (length == 0 || code_point < expr.a || code_point > expr.b) return false;
  pos_ += length;
  return true;
}

bool Matcher::match_any_char() {
  std::uint32_t code_point = 0;
  std::uint32_t length = char_length_at(pos_, code_point);
  if (length == 0) return false;
  pos_ += length;
  return true;
}

}  // namespace tarn::grammar::engine
