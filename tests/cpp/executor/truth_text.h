// The texts the stored-test tables print a truth under, so a failing case reads the same whether
// the stored bytes or the general evaluation answered it.
#pragma once

#include <string>

#include "executor/compiled/stored_comparison.h"
#include "result/value.h"

namespace tarn {

inline std::string truth_text(StoredTruth truth) {
  switch (truth) {
    case StoredTruth::False:
      return "false";
    case StoredTruth::True:
      return "true";
    case StoredTruth::Null:
      return "null";
    case StoredTruth::Undecided:
      return "undecided";
  }
  return "?";
}

inline std::string truth_text(const Value& value) {
  if (value.is_null()) return "null";
  const bool* truth = value.as_boolean();
  return truth == nullptr ? "not a boolean" : (*truth ? "true" : "false");
}

}  // namespace tarn
