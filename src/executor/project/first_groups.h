// Choosing the groups an ORDER BY ... LIMIT keeps, or putting every group in its ORDER BY's
// order, from per-group arrays (a key value per grouping item, one count), before any row is
// built: only the rows kept are then made, and those of a full ORDER BY in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

class ColumnSchema;

namespace ast {
struct Projection;
}

// What one column of a grouped row holds: the group's count, or its key value `key`.
struct GroupColumn {
  bool count = false;
  std::size_t key = 0;
};

// One ORDER BY key, read straight from the group's column.
struct GroupSortKey {
  GroupColumn column;
  bool ascending = true;
};

// The ORDER BY keys when each is a column of the grouped rows, found as add_grouped_sort_keys
// finds them (an expression that repeats an item, then a variable naming a column); none when
// some key needs evaluating. `columns` says what each column of `schema` holds.
std::optional<std::vector<GroupSortKey>> group_sort_keys(const ast::Projection& projection,
                                                         const ColumnSchema& schema,
                                                         std::span<const GroupColumn> columns);

// The groups whose rows the stable sort puts first, `needed` of them (fewer than the groups),
// in group order: the smallest by (keys, group order). `keys` holds `width` values per
// group. None when the keys are not totally ordered, where only the full sort can say. The
// choice is steps of the running statement: stopped, it fails with the Interrupted error.
Result<std::optional<std::vector<std::uint32_t>>> first_groups(std::span<const GroupSortKey> order,
                                                               std::span<const Value> keys,
                                                               std::size_t width,
                                                               std::span<const std::int64_t> counts,
                                                               std::size_t needed);

// Every group in the order the stable sort of their rows gives them: by (keys, group order).
// None when the keys are not totally ordered, where only the sort of the rows can say. Stopped,
// it fails with the Interrupted error.
Result<std::optional<std::vector<std::uint32_t>>> ordered_groups(
    std::span<const GroupSortKey> order, std::span<const Value> keys, std::size_t width,
    std::span<const std::int64_t> counts);

// Whether two groups next to each other in `sorted` (as ordered_groups orders them) have equal
// keys by `order`, so that their places follow the groups' own order: where none do, every
// order of the groups sorts to the same rows.
bool neighbours_tie(std::span<const GroupSortKey> order, std::span<const Value> keys,
                    std::size_t width, std::span<const std::int64_t> counts,
                    std::span<const std::uint32_t> sorted);

}  // namespace tarn
