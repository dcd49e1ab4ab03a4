// STARTS WITH, ENDS WITH, CONTAINS and IS [NOT] NULL over evaluated operands.
#pragma once

#include <string.h>

#include <string_view>

#include "result/value.h"

namespace tarn {

enum class StringPredicate { StartsWith, EndsWith, Contains };

// The predicate over two texts, byte by byte: the rule evaluate_string_predicate applies, for
// callers that hold the texts where they lie (a stored property).
inline bool string_predicate_holds(StringPredicate predicate, std::string_view text,
                                   std::string_view part) {
  switch (predicate) {
    case StringPredicate::StartsWith:
      return text.starts_with(part);
    case StringPredicate::EndsWith:
      return text.ends_with(part);
    case StringPredicate::Contains:
      // The library's search of many bytes: a scan calls this once per record.
      return part.empty() || memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
  }
  return false;
}

// Null unless both operands are strings (never an error). Bytes are compared; an empty right
// operand gives true for all three.
Value evaluate_string_predicate(StringPredicate predicate, const Value& left, const Value& right);

// IS NULL (`is_null_test` true) and IS NOT NULL: always a Boolean, never null.
Value evaluate_null_predicate(const Value& operand, bool is_null_test);

}  // namespace tarn
