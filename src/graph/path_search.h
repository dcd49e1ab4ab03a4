// Shortest-path searches over the store's slots, along the relationships a PathRule admits.
//
// Ties between paths of equal length are decided by the order in which a node's relationships
// are stepped along (PathRule::direction) together with breadth-first queue order. Both
// searches only read the graph.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graph/ids.h"
#include "graph/records.h"
#include "graph/search_proceed.h"
#include "graph/traversal.h"

namespace tarn {

// What a path may be made of. A node's relationships are stepped along newest first: Outgoing
// takes its outgoing list (to each end node), Incoming its incoming list (to each start node),
// Both the outgoing list and then the incoming one, a self-loop once.
//
// A path never holds one relationship twice; nodes may repeat. A shortest path that no lower
// bound pushes past the distance never repeats a node either.
struct PathRule {
  static constexpr std::uint32_t kNoMaximum = 0xFFFFFFFFu;

  Direction direction = Direction::Outgoing;
  TypeFilter types = TypeFilter::any();
  // Paths of fewer relationships are not returned: with a bound above the distance, the
  // search looks for the shortest paths of at least that many. A bound of 0 lets
  // `start == end` give the one-node path; a bound of 1 asks for a way back to the start.
  std::uint32_t min_length = 0;
  std::uint32_t max_length = kNoMaximum;
  // Whether a relationship of an admitted type may lie on a path; empty admits every one.
  // REQUIRES: the same answer each time it is asked about one relationship during a search.
  std::function<bool(RelationshipId)> admits;
  // Asked now and then while a search runs (a search over a big graph takes seconds); once it
  // answers false the search ends as one that found no path. Empty: the search runs to its end.
  Proceed proceed;
};

// A path as slots: its first node, then each relationship in order; the node after a
// relationship is its end away from the node before it (the same node for a self-loop).
struct SlotPath {
  Slot start = kNoSlot;
  std::vector<Slot> relationships;
};

// One shortest path from `start` to `end` under `rule`, or none. It is the first path
// find_all_shortest_paths gives: every node's predecessor is the first node in queue order
// with a relationship to it, and of several relationships from that node the first stepped
// along. REQUIRES: both slots are occupied.
std::optional<SlotPath> find_shortest_path(const StoreGraph& graph, Slot start, Slot end,
                                           const PathRule& rule = {});

// Every shortest path from `start` to `end` under `rule`, depth first from the end node: all
// paths through its first predecessor (in discovery order) before any through the second, and
// so on at every level. With a lower bound past the distance, a node met again at a later
// depth counts as a node of that depth, with predecessors of its own. Empty when there is no
// path. REQUIRES: both slots are occupied.
std::vector<SlotPath> find_all_shortest_paths(const StoreGraph& graph, Slot start, Slot end,
                                              const PathRule& rule = {});

}  // namespace tarn
