#include "executor/project/hop_folds.h"

#include <algorithm>
#include <cstring>

namespace tarn {
namespace {

// The payload as a number of its tag's width, one load, no second dispatch on the tag.
template <class Number>
[[gnu::always_inline]] inline std::int64_t read_as(const StoredProperty& entry) {
  Number number;
  std::memcpy(&number, entry.payload(), sizeof number);
  return number;
}

// The number of an Integer entry, the null's left out; false for any other kind.
[[gnu::always_inline]] inline bool fold_one(const StoredProperty& entry, IntegerFold& fold) {
  std::int64_t number = 0;
  switch (entry.tag()) {
    case PropertyTag::Null:
      return true;
    case PropertyTag::Int8:
      number = read_as<std::int8_t>(entry);
      break;
    case PropertyTag::Int16:
      number = read_as<std::int16_t>(entry);
      break;
    case PropertyTag::Int32:
      number = read_as<std::int32_t>(entry);
      break;
    case PropertyTag::Int64:
      number = read_as<std::int64_t>(entry);
      break;
    default:
      return false;
  }
  ++fold.values;
  fold.sum += number;
  fold.least = std::min(fold.least, number);
  fold.most = std::max(fold.most, number);
  return true;
}

}  // namespace

bool fold_integers(const StoredProperty* entries, std::size_t matches,
                   const std::uint32_t* group_of, IntegerFold* folds) {
  if (group_of == nullptr) {
    // One group: the fold stays in registers.
    IntegerFold fold = folds[0];
    for (std::size_t m = 0; m < matches; ++m) {
      if (!fold_one(entries[m], fold)) return false;
    }
    folds[0] = fold;
    return true;
  }
  for (std::size_t m = 0; m < matches; ++m) {
    if (!fold_one(entries[m], folds[group_of[m]])) return false;
  }
  return true;
}

}  // namespace tarn
