// STARTS WITH, ENDS WITH, CONTAINS and IS [NOT] NULL over evaluated operands.
#pragma once

#include <string.h>

#include <cstdint>
#include <string_view>

#include "result/value.h"

namespace tarn {

enum class StringPredicate { StartsWith, EndsWith, Contains };

// The predicate over two texts, byte by byte: the rule evaluate_string_predicate applies, for
// callers that hold the texts where they lie (a stored property).
// Whether `part` occurs in `text`. A scan asks this once per record, most often of a short
// text: there every place whose two first bytes are the part's is marked in one pass without a
// branch, and only the marked places are compared further, sooner than the library's search
// of many bytes costs to call; a long text, or a part of one byte, takes the library's search.
inline bool text_contains(std::string_view text, std::string_view part) {
  constexpr std::size_t kMarkedPlaces = 64;  // one bit of a word per place
  const std::size_t size = part.size();
  if (size == 0) return true;
  if (size > text.size()) return false;
  const std::size_t places = text.size() - size + 1;
  if (size == 1) return memchr(text.data(), part.front(), text.size()) != nullptr;
  if (places > kMarkedPlaces) {
    return memmem(text.data(), text.size(), part.data(), size) != nullptr;
  }
  std::uint16_t lead;
  memcpy(&lead, part.data(), sizeof lead);
  std::uint64_t marked = 0;
  for (std::size_t at = 0; at < places; ++at) {
    std::uint16_t pair;
    memcpy(&pair, text.data() + at, sizeof pair);
    marked |= std::uint64_t{pair == lead} << at;
  }
  for (; marked != 0; marked &= marked - 1) {
    const auto at = static_cast<std::size_t>(__builtin_ctzll(marked));
    if (memcmp(text.data() + at + 2, part.data() + 2, size - 2) == 0) return true;
  }
  return false;
}

inline bool string_predicate_holds(StringPredicate predicate, std::string_view text,
                                   std::string_view part) {
  switch (predicate) {
    case StringPredicate::StartsWith:
      return text.starts_with(part);
    case StringPredicate::EndsWith:
      return text.ends_with(part);
    case StringPredicate::Contains:
      return text_contains(text, part);
  }
  return false;
}

// Null unless both operands are strings (never an error). Bytes are compared; an empty right
// operand gives true for all three.
Value evaluate_string_predicate(StringPredicate predicate, const Value& left, const Value& right);

// IS NULL (`is_null_test` true) and IS NOT NULL: always a Boolean, never null.
Value evaluate_null_predicate(const Value& operand, bool is_null_test);

}  // namespace tarn
