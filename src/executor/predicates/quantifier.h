// The three-valued fold of all / any / none / single over the conditions of the elements.
#pragma once

#include <cstddef>

#include "result/value.h"

namespace tarn {

enum class Quantifier { All, Any, None, Single };

// Counts each element's condition value as null, false (not truthy) or true (truthy); the
// result depends only on the counts, so callers evaluate every element, in order, and the first
// error among them still surfaces even when the answer was already known.
class QuantifierTally {
 public:
  void count(const Value& condition);

  // all: false when any was false, else null when any was null, else true.
  // any: true when any was true, else null when any was null, else false.
  // none: false when any was true, else null when any was null, else true.
  // single: false when two or more were true; exactly one true: true, or null beside a null;
  //         none true: null beside a null, else false.
  Value result(Quantifier kind) const;

 private:
  std::size_t true_count_ = 0;
  std::size_t false_count_ = 0;
  std::size_t null_count_ = 0;
};

}  // namespace tarn
