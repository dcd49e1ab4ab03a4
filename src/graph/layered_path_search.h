// Shortest paths whose lower bound may lie past the distance: a breadth-first search over
// (node, depth) states, so a node met again at a later depth is a new state, and a walk back
// from the end that keeps only paths without a repeated relationship.
#pragma once

#include <optional>
#include <vector>

#include "graph/path_search.h"

namespace tarn {

// find_shortest_path and find_all_shortest_paths for any rule; they hand over every rule
// whose lower bound the distance alone cannot answer.
std::optional<SlotPath> find_layered_shortest_path(const StoreGraph& graph, Slot start, Slot end,
                                                   const PathRule& rule);
std::vector<SlotPath> find_layered_shortest_paths(const StoreGraph& graph, Slot start, Slot end,
                                                  const PathRule& rule);

}  // namespace tarn
