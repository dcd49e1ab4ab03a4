// The shortest-path operations of the store: id lookups around the slot searches, and copies
// of the records on each path.
#include "graph/path_search.h"
#include "graph/storage.h"

namespace tarn {

void push_path_step(StoredPath& path, StoredRelationship relationship, StoredNode node) {
  path.relationships.push_back(std::move(relationship));
  path.nodes.push_back(std::move(node));
}

StoredPath GraphStorage::stored_path(const SlotPath& slots) const {
  StoredPath path;
  path.nodes.reserve(slots.relationships.size() + 1);
  path.relationships.reserve(slots.relationships.size());
  path.nodes.push_back(stored_node(slots.start));
  for (Slot r : slots.relationships) {
    push_path_step(path, stored_relationship(r), stored_node(graph_.relationship(r).end));
  }
  return path;
}

std::optional<StoredPath> GraphStorage::shortest_path(NodeId start, NodeId end) const {
  const Slot from = node_slot(start);
  const Slot to = node_slot(end);
  if (from == kNoSlot || to == kNoSlot) return std::nullopt;
  std::optional<SlotPath> found = find_shortest_path(graph_, from, to);
  if (!found) return std::nullopt;
  return stored_path(*found);
}

std::vector<StoredPath> GraphStorage::all_shortest_paths(NodeId start, NodeId end) const {
  std::vector<StoredPath> paths;
  const Slot from = node_slot(start);
  const Slot to = node_slot(end);
  if (from == kNoSlot || to == kNoSlot) return paths;
  std::vector<SlotPath> found = find_all_shortest_paths(graph_, from, to);
  paths.reserve(found.size());
  for (const SlotPath& path : found) paths.push_back(stored_path(path));
  return paths;
}

}  // namespace tarn
