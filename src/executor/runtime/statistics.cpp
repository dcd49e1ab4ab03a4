// Query statistics: creation, merging and the derived counters.
#include "executor/runtime/statistics.h"

namespace tarn {

QueryStatistics new_query_statistics() { return QueryStatistics{}; }

// Sets are united rather than sizes added: with `new_labels` {A} in `target` and {A, B} in
// `other`, a later refresh gives `labels_added` 2, not 3.
void merge_query_statistics(QueryStatistics& target, const QueryStatistics& other) {
  target.nodes_created += other.nodes_created;
  target.nodes_deleted += other.nodes_deleted;
  target.relationships_created += other.relationships_created;
  target.relationships_deleted += other.relationships_deleted;
  target.new_labels.insert(other.new_labels.begin(), other.new_labels.end());
  target.removed_labels.insert(other.removed_labels.begin(), other.removed_labels.end());
  target.created_node_ids.insert(other.created_node_ids.begin(), other.created_node_ids.end());
  target.created_relationship_ids.insert(other.created_relationship_ids.begin(),
                                         other.created_relationship_ids.end());
  // Unlike the standard containers' `merge`, this copies and leaves `other` whole; whole maps are
  // appended, and overlaps fall away only in `count()`.
  target.written_node_properties.merge(other.written_node_properties);
  target.written_relationship_properties.merge(other.written_relationship_properties);
}

void refresh_derived_counters(QueryStatistics& statistics) {
  // Assigned, not added, so a repeated refresh is harmless, but `count()` walks the maps written
  // whole each time.
  statistics.properties_set = statistics.written_node_properties.count() +
                              statistics.written_relationship_properties.count();
  statistics.labels_added = statistics.new_labels.size();
  statistics.labels_removed = statistics.removed_labels.size();
}

}  // namespace tarn
