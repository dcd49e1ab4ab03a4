// The shortest-path operations of the store: id lookups around the slot searches, and copies
// of the records on each path.
#include "graph/path_search.h"
#include "graph/storage.h"

namespace tarn {

// Turns shortest-path searches over slots into paths of copied records. Node ids are resolved to
// slots first, the search runs on slots, and stored_path then copies each record on a path it
// found. push_path_step adds a relationship together with the node it leads to, which keeps the
// two lists in step as long as the start node was pushed beforehand.
void push_path_step(StoredPath& path, StoredRelationship relationship, StoredNode node) {
  path.relationships.push_back(std::move(relationship));
  path.nodes.push_back(std::move(node));
}

StoredPath GraphStorage::stored_path(const SlotPath& slots) const {
  StoredPath path;
  path.nodes.reserve(slots.relationships.size() + 1);
  path.relationships.reserve(slots.relationships.size());
  path.nodes.push_back(stored_node(slots.start));
  Slot node = slots.start;
  for (Slot r : slots.relationships) {
    const auto& record = graph_.relationship(r);
    // A path may cross a relationship against its direction, so the next node is the end that is
    // not the current one. From slot 4, a record running 7 to 4 gives 7; a self-loop gives 4
    // again.
    node = record.start == node ? record.end : record.start;
    push_path_step(path, stored_relationship(r), stored_node(node));
  }
  return path;
}

namespace {

// A type filter every stored relationship passes reads no types on the way.
const PathRule& without_needless_types(const GraphStorage& storage, const PathRule& rule,
                                       std::optional<PathRule>& widened) {
  if (rule.types.allows_any() || !storage.allows_every_relationship(rule.types)) return rule;
  // The copy lives in the caller's optional because the returned reference has to outlast this
  // call; the caller's own rule stays unchanged.
  widened.emplace(rule);
  widened->types = TypeFilter::any();
  return *widened;
}

}  // namespace

std::optional<StoredPath> GraphStorage::shortest_path(NodeId start, NodeId end,
                                                      const PathRule& rule) const {
  const Slot from = node_slot(start);
  const Slot to = node_slot(end);
  if (from == kNoSlot || to == kNoSlot) return std::nullopt;
  std::optional<PathRule> widened;
  std::optional<SlotPath> found =
      find_shortest_path(graph_, from, to, without_needless_types(*this, rule, widened));
  if (!found) return std::nullopt;
  return stored_path(*found);
}

std::vector<StoredPath> GraphStorage::all_shortest_paths(NodeId start, NodeId end,
                                                         const PathRule& rule) const {
  std::vector<StoredPath> paths;
  const Slot from = node_slot(start);
  const Slot to = node_slot(end);
  if (from == kNoSlot || to == kNoSlot) return paths;
  std::optional<PathRule> widened;
  std::vector<SlotPath> found =
      find_all_shortest_paths(graph_, from, to, without_needless_types(*this, rule, widened));
  paths.reserve(found.size());
  SearchProceed proceed(rule.proceed);
  for (const SlotPath& path : found) {
    // Copying is charged by the nodes on the path, so three relationships cost 4 steps. A refused
    // step drops the paths already copied, and the empty result looks the same as no path found.
    if (!proceed.step(1 + path.relationships.size())) return {};
    paths.push_back(stored_path(path));
  }
  return paths;
}

}  // namespace tarn
