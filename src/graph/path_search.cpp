// Breadth-first searches behind shortest_path and all_shortest_paths.
//
// The working tables are dense arrays indexed by node slot, allocated once per call at the size
// of the slot array; the path collection keeps its own stack, so a path as long as the graph is
// large cannot exhaust the call stack.
#include "graph/path_search.h"

#include <algorithm>
#include <cstdint>

namespace tarn {

std::optional<SlotPath> find_shortest_path(const StoreGraph& graph, Slot start, Slot end) {
  if (start == end) return SlotPath{start, {}};

  // parent[n] is the relationship through which n was discovered; the previous node is that
  // relationship's start.
  std::vector<Slot> parent(graph.node_slot_count(), kNoSlot);
  std::vector<Slot> queue;
  queue.push_back(start);
  bool found = false;
  // The parent of a node is fixed when it is discovered, so the search may stop as soon as the
  // end node is discovered: taking it from the queue later would change nothing.
  for (std::size_t head = 0; head < queue.size() && !found; ++head) {
    Slot current = queue[head];
    graph.for_each_outgoing(current, [&](const AdjacencyEntry& entry) {
      if (found) return;
      const Slot next = entry.neighbour;
      if (next == start || parent[next] != kNoSlot) return;
      parent[next] = entry.relationship;
      queue.push_back(next);
      if (next == end) found = true;
    });
  }
  if (!found) return std::nullopt;

  SlotPath path{start, {}};
  for (Slot node = end; node != start;) {
    Slot relationship = parent[node];
    path.relationships.push_back(relationship);
    node = graph.relationship(relationship).start;
  }
  std::reverse(path.relationships.begin(), path.relationships.end());
  return path;
}

namespace {

// Predecessor lists, kept in the order their pairs were found, as linked entries.
struct Predecessor {
  Slot relationship;
  std::uint32_t next;  // index of the next entry of the same node, or kNoEntry
};
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

struct Frame {
  Slot node;
  std::uint32_t cursor;         // next predecessor entry to try
  Slot relationship = kNoSlot;  // relationship into `node` on the path being built
};

}  // namespace

std::vector<SlotPath> find_all_shortest_paths(const StoreGraph& graph, Slot start, Slot end) {
  std::vector<SlotPath> paths;
  if (start == end) {
    paths.push_back(SlotPath{start, {}});
    return paths;
  }

  const std::size_t slot_count = graph.node_slot_count();
  constexpr std::uint32_t kNoDistance = 0xFFFFFFFFu;
  std::vector<std::uint32_t> distance(slot_count, kNoDistance);
  std::vector<std::uint32_t> first(slot_count, kNoEntry);
  std::vector<std::uint32_t> last(slot_count, kNoEntry);
  std::vector<Predecessor> entries;
  std::vector<Slot> queue;

  auto append_predecessor = [&](Slot node, Slot relationship) {
    auto index = static_cast<std::uint32_t>(entries.size());
    entries.push_back(Predecessor{relationship, kNoEntry});
    if (last[node] == kNoEntry) {
      first[node] = index;
    } else {
      entries[last[node]].next = index;
    }
    last[node] = index;
  };

  distance[start] = 0;
  queue.push_back(start);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    Slot current = queue[head];
    std::uint32_t d = distance[current];
    // Expanding a node at the end node's distance or beyond adds predecessors only to nodes
    // farther than the end node, which no shortest path to it uses.
    if (distance[end] != kNoDistance && d >= distance[end]) break;
    graph.for_each_outgoing(current, [&](const AdjacencyEntry& entry) {
      const Slot next = entry.neighbour;
      if (distance[next] == kNoDistance) {
        distance[next] = d + 1;
        append_predecessor(next, entry.relationship);
        queue.push_back(next);
      } else if (distance[next] == d + 1) {
        append_predecessor(next, entry.relationship);
      }
    });
  }
  if (distance[end] == kNoDistance) return paths;

  // Depth first from the end node; the frame of the start node closes one path, whose
  // relationships are those chosen in the frames below it, read from the top down.
  std::vector<Frame> stack;
  stack.push_back(Frame{end, first[end]});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.node == start) {
      SlotPath path{start, {}};
      path.relationships.reserve(stack.size() - 1);
      for (std::size_t i = stack.size() - 1; i-- > 0;) {
        path.relationships.push_back(stack[i].relationship);
      }
      paths.push_back(std::move(path));
      stack.pop_back();
      continue;
    }
    if (top.cursor == kNoEntry) {
      stack.pop_back();
      continue;
    }
    const Predecessor& entry = entries[top.cursor];
    top.cursor = entry.next;
    top.relationship = entry.relationship;
    Slot previous = graph.relationship(entry.relationship).start;
    stack.push_back(Frame{previous, first[previous]});  // may reallocate: `top` not used after
  }
  return paths;
}

}  // namespace tarn
