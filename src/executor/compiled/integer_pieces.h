// A predicate of one stored property, for the records on which that property is an Integer:
// its comparisons with integer constants, IN over integer lists, null and string tests and the
// connectives over them keep one truth on each run of integers between two of the constants,
// so the whole predicate is the truth of the run the number falls in, found by a few
// comparisons instead of a walk of the tree and each leaf's switches over kinds and operators.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "executor/compiled/stored_comparison.h"
#include "graph/property_block.h"

namespace tarn {

inline bool is_integer_tag(PropertyTag tag) {
  return tag >= PropertyTag::Int8 && tag <= PropertyTag::Int64;
}

class IntegerPieces {
 public:
  // Past this many runs the tree's own walk is as quick.
  static constexpr std::size_t kMaxRuns = 64;

  // `changes`: every integer at which some leaf's truth may differ from its truth at the one
  // below. `truth_at(entry)` is the predicate's truth for a stored Integer entry. None when a
  // run's truth is Undecided, or there are too many runs.
  template <class TruthAt>
  static std::optional<IntegerPieces> of(std::vector<std::int64_t> changes, TruthAt&& truth_at) {
    changes.push_back(std::numeric_limits<std::int64_t>::min());
    std::sort(changes.begin(), changes.end());
    changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
    if (changes.size() > kMaxRuns) return std::nullopt;
    IntegerPieces pieces;
    for (std::int64_t start : changes) {
      unsigned char payload[sizeof start];
      std::memcpy(payload, &start, sizeof start);
      const StoredTruth truth = truth_at(StoredProperty(PropertyTag::Int64, payload));
      if (truth == StoredTruth::Undecided) return std::nullopt;
      if (pieces.runs_ != 0 && pieces.truths_[pieces.runs_ - 1] == truth) continue;
      pieces.starts_[pieces.runs_] = start;
      pieces.truths_[pieces.runs_++] = truth;
    }
    return pieces;
  }

  // The predicate's truth where its property is the Integer `number`.
  StoredTruth truth(std::int64_t number) const {
    // One comparison's two runs, the common WHERE, without a loop.
    if (runs_ == 2) return truths_[number >= starts_[1] ? 1 : 0];
    // A search whose steps depend only on the number of runs, each a conditional move: the
    // runs of an IN list are many, and which one a number falls in is not predictable.
    const std::int64_t* first = starts_.data();  // starts_[0] is the least integer
    for (std::size_t left = runs_; left > 1;) {
      const std::size_t half = left / 2;
      first = first[half] <= number ? first + half : first;
      left -= half;
    }
    return truths_[static_cast<std::size_t>(first - starts_.data())];
  }

 private:
  std::size_t runs_ = 0;
  std::array<std::int64_t, kMaxRuns> starts_{};  // the first integer of each run, lowest first
  std::array<StoredTruth, kMaxRuns> truths_{};   // by run
};

}  // namespace tarn
