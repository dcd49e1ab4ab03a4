// Shortest-path searches over the store's slots, following outgoing relationships only.
//
// Ties between paths of equal length are decided by the newest-first order of each node's
// outgoing list together with breadth-first queue order. Both searches only read the graph.
#pragma once

#include <optional>
#include <vector>

#include "graph/ids.h"
#include "graph/records.h"

namespace tarn {

// A path as slots: its first node, then each relationship in order; the node after relationship
// i is that relationship's end node.
struct SlotPath {
  Slot start = kNoSlot;
  std::vector<Slot> relationships;
};

// One path of fewest relationships from `start` to `end`, or none when `end` cannot be reached.
// Every node's predecessor is the first node in queue order with a relationship to it, and of
// several relationships from that node the newest. `start == end` gives the one-node path.
// REQUIRES: both slots are occupied.
std::optional<SlotPath> find_shortest_path(const StoreGraph& graph, Slot start, Slot end);

// Every path of fewest relationships from `start` to `end`, depth first from the end node: all
// paths through its first predecessor (in discovery order) before any through the second, and
// so on at every level. The first equals find_shortest_path's. Empty when `end` cannot be
// reached; `start == end` gives the one-node path alone.
// REQUIRES: both slots are occupied.
std::vector<SlotPath> find_all_shortest_paths(const StoreGraph& graph, Slot start, Slot end);

}  // namespace tarn
