// Three-valued NOT, AND, OR and XOR over truth values (a comparison's or a null test's result:
// true, false or null), as the evaluator's tables over values (predicates/logic.h) give them for
// Booleans and null. Undecided is not an operand here: its callers hand it on unanswered.
#pragma once

#include "executor/compiled/stored_comparison.h"

namespace tarn {

inline StoredTruth truth_not(StoredTruth operand) {
  if (operand == StoredTruth::Null) return StoredTruth::Null;
  return operand == StoredTruth::True ? StoredTruth::False : StoredTruth::True;
}

inline StoredTruth truth_and(StoredTruth left, StoredTruth right) {
  if (left == StoredTruth::False || right == StoredTruth::False) return StoredTruth::False;
  if (left == StoredTruth::Null || right == StoredTruth::Null) return StoredTruth::Null;
  return StoredTruth::True;
}

inline StoredTruth truth_or(StoredTruth left, StoredTruth right) {
  if (left == StoredTruth::True || right == StoredTruth::True) return StoredTruth::True;
  if (left == StoredTruth::Null || right == StoredTruth::Null) return StoredTruth::Null;
  return StoredTruth::False;
}

inline StoredTruth truth_xor(StoredTruth left, StoredTruth right) {
  if (left == StoredTruth::Null || right == StoredTruth::Null) return StoredTruth::Null;
  return left != right ? StoredTruth::True : StoredTruth::False;
}

}  // namespace tarn
