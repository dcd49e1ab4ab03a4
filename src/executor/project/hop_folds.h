// The Integers of one stored property over a run of one hop's matches (project/hop_items.h),
// folded per group of the run in one tight loop: their number, exact sum, least and greatest.
// An aggregate over Integers whose answer no order of them changes (count, sum, avg, min, max
// without DISTINCT) then takes each group's fold at once, no value fed one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "graph/property_block.h"

namespace tarn {

struct IntegerFold {
  std::uint64_t values = 0;  // the entries that are not null
  __int128 sum = 0;          // exact: 2^64 entries of 64 bits cannot leave 128
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  std::int64_t most = std::numeric_limits<std::int64_t>::min();
};

// Folds `entries[m]` (m below `matches`) into `folds[group_of[m]]`, or, with `group_of` null,
// all into `folds[0]`. False as soon as an entry is neither an Integer nor null: the folds are
// then of no use.
bool fold_integers(const StoredProperty* entries, std::size_t matches,
                   const std::uint32_t* group_of, IntegerFold* folds);

}  // namespace tarn
