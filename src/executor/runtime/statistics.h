// What one statement changed in the store: counters over sets of ids, labels and property keys,
// so that writing a property twice counts once and an entity created and deleted again counts
// as neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "executor/runtime/written_properties.h"

namespace tarn {

struct QueryStatistics {
  std::set<std::string> new_labels;
  std::set<std::string> removed_labels;
  std::unordered_set<std::uint64_t> created_node_ids;
  std::unordered_set<std::uint64_t> created_relationship_ids;
  WrittenProperties written_node_properties;
  WrittenProperties written_relationship_properties;

  std::uint64_t nodes_created = 0;
  std::uint64_t nodes_deleted = 0;
  std::uint64_t relationships_created = 0;
  std::uint64_t relationships_deleted = 0;

  // Derived from the set sizes; only `refresh_derived_counters` writes them.
  std::uint64_t properties_set = 0;
  std::uint64_t labels_added = 0;
  std::uint64_t labels_removed = 0;
};

// All sets empty, all counters 0.
[[nodiscard]] QueryStatistics new_query_statistics();

// Adds the four plain counters of `other` to `target` and unions the six sets; the derived
// counters of `target` are left alone (callers refresh them once at the end).
void merge_query_statistics(QueryStatistics& target, const QueryStatistics& other);

// Sets each derived counter to the size of the set it stands for.
void refresh_derived_counters(QueryStatistics& statistics);

}  // namespace tarn
