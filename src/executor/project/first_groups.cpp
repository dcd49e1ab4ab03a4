// The groups first in order, chosen with a bounded selection over group numbers.
#include "executor/project/first_groups.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "ast/debug_text.h"
#include "ast/statement.h"
#include "executor/plan/plain_form.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/project/sort_selection.h"
#include "executor/runtime/interrupt_poll.h"
#include "executor/runtime/row.h"
#include "result/partial_sort.h"
#include "result/stable_sort.h"

namespace tarn {

std::optional<std::vector<GroupSortKey>> group_sort_keys(const ast::Projection& projection,
                                                         const ColumnSchema& schema,
                                                         std::span<const GroupColumn> columns) {
  if (!projection.order_by) return std::nullopt;
  // An item's expression, by its text, to its name: the last item of a text names it.
  // Brackets around an item or a key change nothing they read.
  std::unordered_map<std::string, std::string> item_names;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    item_names.insert_or_assign(ast::debug_text(without_brackets(item.expression)),
                                projection_item_name(item));
  }
  std::vector<GroupSortKey> keys;
  for (const ast::OrderItem& key : *projection.order_by) {
    const ast::Expression& expression = without_brackets(key.expression);
    std::size_t column = ColumnSchema::kNoColumn;
    if (auto found = item_names.find(ast::debug_text(expression)); found != item_names.end()) {
      column = schema.find(found->second);
    }
    if (column == ColumnSchema::kNoColumn) {
      if (const auto* variable = expression.as<ast::Variable>()) {
        column = schema.find(variable->name);
      }
    }
    if (column == ColumnSchema::kNoColumn) return std::nullopt;
    keys.push_back(GroupSortKey{columns[column], key.direction == ast::SortDirection::Ascending});
  }
  return keys;
}

namespace {

// Whether every key column orders totally over the groups (counts, small integers, always do).
bool totally_ordered(std::span<const GroupSortKey> order, std::span<const Value> keys,
                     std::size_t width, std::size_t groups) {
  SortKeyCheck check(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (order[k].column.count) continue;
    for (std::size_t g = 0; g < groups && check.total(); ++g) {
      check.observe(k, keys[g * width + order[k].column.key]);
    }
  }
  return check.total();
}

// Whether group `a`'s row comes before group `b`'s in the stable sort by `order`.
struct GroupBefore {
  std::span<const GroupSortKey> order;
  std::span<const Value> keys;
  std::size_t width;
  std::span<const std::int64_t> counts;

  // The first key that tells the groups apart, and how; 0 where every key ties.
  int compare_keys(std::uint32_t a, std::uint32_t b) const {
    for (const GroupSortKey& key : order) {
      int c = 0;
      if (key.column.count) {
        c = counts[a] < counts[b] ? -1 : (counts[b] < counts[a] ? 1 : 0);
      } else {
        c = sort_compare(keys[a * width + key.column.key], keys[b * width + key.column.key]);
      }
      if (c != 0) return (c < 0) == key.ascending ? -1 : 1;
    }
    return 0;
  }
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const int c = compare_keys(a, b);
    return c != 0 ? c < 0 : a < b;
  }
};

// Millions of groups take a while to order: each stretch is a step of the statement.
struct SortProceed {
  std::optional<QueryError>& stopped;
  bool operator()() const {
    auto going = step_running_statement();
    if (!going) stopped = std::move(going.error());
    return going.has_value();
  }
};

// The one sort key's Integer per group, when every group has one there.
std::optional<std::vector<std::int64_t>> integer_sort_keys(const GroupSortKey& key,
                                                           std::span<const Value> keys,
                                                           std::size_t width,
                                                           std::span<const std::int64_t> counts) {
  if (key.column.count) return std::vector<std::int64_t>(counts.begin(), counts.end());
  std::vector<std::int64_t> numbers(counts.size());
  for (std::size_t g = 0; g < counts.size(); ++g) {
    const std::int64_t* number = keys[g * width + key.column.key].as_integer();
    if (number == nullptr) return std::nullopt;
    numbers[g] = *number;
  }
  return numbers;
}

// The groups in the order of their numbers, ties by group order, placed by counting where the
// numbers lie in a range not much wider than there are groups (ids, ages, counts); false,
// `sorted` untouched, where they do not.
bool counting_sort(std::span<const std::int64_t> numbers, bool ascending,
                   std::vector<std::uint32_t>& sorted) {
  if (numbers.empty()) return false;
  const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
  // Through unsigned arithmetic: the width of any two Integers fits 64 bits there.
  const std::uint64_t width = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
  if (width > 2 * numbers.size() + 1024) return false;
  const std::uint64_t lowest = static_cast<std::uint64_t>(*low);
  auto bucket = [&](std::int64_t number) {
    const std::uint64_t offset = static_cast<std::uint64_t>(number) - lowest;
    return static_cast<std::size_t>(ascending ? offset : width - offset);
  };
  std::vector<std::uint32_t> starts(static_cast<std::size_t>(width) + 2, 0);
  for (std::int64_t number : numbers) ++starts[bucket(number) + 1];
  for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  for (std::size_t g = 0; g < numbers.size(); ++g) {
    sorted[starts[bucket(numbers[g])]++] = static_cast<std::uint32_t>(g);
  }
  return true;
}

}  // namespace

Result<std::optional<std::vector<std::uint32_t>>> first_groups(std::span<const GroupSortKey> order,
                                                               std::span<const Value> keys,
                                                               std::size_t width,
                                                               std::span<const std::int64_t> counts,
                                                               std::size_t needed) {
  const std::size_t groups = counts.size();
  if (needed >= groups) return std::nullopt;
  if (!totally_ordered(order, keys, width, groups)) return std::nullopt;
  std::vector<std::uint32_t> chosen(groups);
  for (std::size_t g = 0; g < groups; ++g) chosen[g] = static_cast<std::uint32_t>(g);
  const auto end = chosen.begin() + static_cast<std::ptrdiff_t>(needed);
  std::optional<QueryError> stopped;
  if (!partial_sort_by(chosen.begin(), end, chosen.end(), GroupBefore{order, keys, width, counts},
                       SortProceed{stopped})) {
    return std::unexpected(std::move(*stopped));
  }
  chosen.resize(needed);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

Result<std::optional<std::vector<std::uint32_t>>> ordered_groups(
    std::span<const GroupSortKey> order, std::span<const Value> keys, std::size_t width,
    std::span<const std::int64_t> counts) {
  const std::size_t groups = counts.size();
  if (!totally_ordered(order, keys, width, groups)) return std::nullopt;
  std::optional<QueryError> stopped;
  std::vector<std::uint32_t> sorted(groups);
  // One key that is an Integer in every group sorts as pairs of numbers, not through values.
  if (order.size() == 1) {
    if (auto numbers = integer_sort_keys(order.front(), keys, width, counts)) {
      struct Keyed {
        std::int64_t number;
        std::uint32_t group;
      };
      if (!SortProceed{stopped}()) return std::unexpected(std::move(*stopped));
      if (counting_sort(*numbers, order.front().ascending, sorted)) return sorted;
      std::vector<Keyed> keyed(groups);
      for (std::size_t g = 0; g < groups; ++g) {
        keyed[g] = Keyed{(*numbers)[g], static_cast<std::uint32_t>(g)};
      }
      // Ties by group order: a strict order over distinct pairs, which any sort keeps.
      const bool ascending = order.front().ascending;
      auto before = [ascending](const Keyed& a, const Keyed& b) {
        if (a.number != b.number) return ascending ? a.number < b.number : b.number < a.number;
        return a.group < b.group;
      };
      std::sort(keyed.begin(), keyed.end(), before);
      for (std::size_t i = 0; i < groups; ++i) sorted[i] = keyed[i].group;
      return sorted;
    }
  }
  for (std::size_t g = 0; g < groups; ++g) sorted[g] = static_cast<std::uint32_t>(g);
  if (!stable_sort_by(std::span<std::uint32_t>(sorted), GroupBefore{order, keys, width, counts},
                      SortProceed{stopped})) {
    return std::unexpected(std::move(*stopped));
  }
  return sorted;
}

bool neighbours_tie(std::span<const GroupSortKey> order, std::span<const Value> keys,
                    std::size_t width, std::span<const std::int64_t> counts,
                    std::span<const std::uint32_t> sorted) {
  const GroupBefore compare{order, keys, width, counts};
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (compare.compare_keys(sorted[i - 1], sorted[i]) == 0) return true;
  }
  return false;
}

}  // namespace tarn
