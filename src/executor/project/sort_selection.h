// Choosing the first rows of an ORDER BY ... LIMIT without sorting every row.
//
// The ORDER BY comparison is not a strict weak order over every value (kinds that share a sort
// group compare equal, NaN inside vectors ends a comparison as equal, integers past 2^53 compare
// inexactly with floats), and over such keys only the full stable sort gives the answer. Over
// keys where it is a total preorder, the first k rows of the stable sort are exactly the k
// smallest by (keys, arrival), which a bounded selection finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/property_block.h"
#include "result/value.h"

namespace tarn {

// Watches the sort keys of the rows, one key column at a time, and says whether the comparison
// is a total preorder over every key seen so far.
class SortKeyCheck {
 public:
  explicit SortKeyCheck(std::size_t key_count) : seen_(key_count, 0) {}

  // Records the value of key column `key` in one row.
  void observe(std::size_t key, const Value& value);
  // observe(key, entry.value()), without the value built.
  void observe(std::size_t key, const StoredProperty& entry);
  bool total() const { return total_; }

 private:
  std::vector<std::uint8_t> seen_;  // per key column: kFloat | kWideInteger
  bool total_ = true;
};

// sort_compare(entry.value(), value) (runtime/row.h), without the value built for a scalar or a
// text.
int sort_compare_stored(const StoredProperty& entry, const Value& value);

// The largest LIMIT (with its SKIP) selected by a bounded selection; a larger one keeps and sorts
// every row, which costs no more.
inline constexpr std::size_t kMaxSelectedRows = 1 << 16;

}  // namespace tarn
