// Breadth-first searches behind shortest_path and all_shortest_paths, for the rules without a
// lower bound past the distance; the others go to the layered search.
//
// The working tables are dense arrays indexed by node slot: the single-path search reuses one
// per thread, the all-paths search allocates its own per call. The path collection keeps its own
// stack, so a path as long as the graph is large cannot exhaust the call stack.
#include "graph/path_search.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/layered_path_search.h"
#include "graph/path_steps.h"

namespace tarn {

namespace {

constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

// Per-node working marks of one search, in an array kept per thread and reused: a mark whose
// stamp is not the current search's reads as unset, so a search costs what it visits, not the
// size of the graph.
struct Mark {
  std::uint32_t stamp = 0;
  std::uint32_t forward = kUnset;   // distance from the start node
  std::uint32_t backward = kUnset;  // distance to the end node
  std::uint32_t level = kUnset;     // position on some shortest path, once known to be on one
};

// The per-thread array and its stamp, read once per search: thread-local storage in a shared
// module costs a call per access.
struct MarkStore {
  std::vector<Mark> marks;
  std::uint32_t stamp = 0;
};
thread_local MarkStore mark_store;

class Marks {
 public:
  explicit Marks(std::size_t slot_count) {
    MarkStore& store = mark_store;
    if (store.marks.size() < slot_count) store.marks.resize(slot_count);
    if (++store.stamp == 0) {
      for (Mark& mark : store.marks) mark.stamp = 0;
      store.stamp = 1;
    }
    marks_ = store.marks.data();
    stamp_ = store.stamp;
  }
  Mark& operator[](Slot slot) {
    Mark& mark = marks_[slot];
    if (mark.stamp != stamp_) mark = Mark{stamp_};
    return mark;
  }

 private:
  Mark* marks_;
  std::uint32_t stamp_;
};

// Whether the distance alone answers: no lower bound reaches past it. Between two different
// nodes every path has at least one relationship.
bool plain_search(Slot start, Slot end, const PathRule& rule) {
  return rule.min_length == 0 || (rule.min_length == 1 && start != end);
}

// The path returned is the breadth-first tree's path to the end node: each node's predecessor
// is the first node in queue order with a relationship to it, and of several such
// relationships the first stepped along. That is the path whose sequence of choices (the rank
// of each relationship among its node's steps) is smallest, which can be found without the
// whole tree: a search from both ends gives the distance and the nodes on shortest paths, and
// walking from the start node by the first step that stays on one gives that path.
template <class Steps>
std::optional<SlotPath> search_from_both_ends(const StoreGraph& graph, Slot start, Slot end,
                                              const Steps& steps, const PathRule& rule) {
  SearchProceed proceed(rule.proceed);
  const std::uint32_t max_length = rule.max_length;
  Marks marks(graph.node_slot_count());
  marks[start].forward = 0;
  marks[end].backward = 0;
  std::vector<Slot> forward{start};
  std::vector<Slot> backward{end};
  std::vector<Slot> next;
  std::uint32_t forward_depth = 0;
  std::uint32_t backward_depth = 0;
  // What growing each side by one level costs: the relationships its frontier has to follow.
  std::uint64_t forward_cost = steps.forward_cost(start);
  std::uint64_t backward_cost = steps.backward_cost(end);
  bool met = false;
  // Each round completes one more level on the cheaper side. Before a round
  // no node lies within both depths, so the distance exceeds their sum, and the first nodes
  // reached by both sides lie exactly at distance forward_depth + backward_depth.
  while (!met) {
    if (forward.empty() || backward.empty()) return std::nullopt;
    if (forward_depth + backward_depth >= max_length) return std::nullopt;
    next.clear();
    if (forward_cost <= backward_cost) {
      const std::uint32_t depth = ++forward_depth;
      forward_cost = 0;
      for (Slot node : forward) {
        if (!proceed.step(1 + steps.forward_cost(node))) return std::nullopt;
        steps.forward(node, [&](const AdjacencyEntry& entry) {
          Mark& mark = marks[entry.neighbour];
          if (mark.forward != kUnset) return;
          mark.forward = depth;
          next.push_back(entry.neighbour);
          forward_cost += steps.forward_cost(entry.neighbour);
          if (mark.backward != kUnset) met = true;
        });
      }
      forward.swap(next);
    } else {
      const std::uint32_t depth = ++backward_depth;
      backward_cost = 0;
      for (Slot node : backward) {
        if (!proceed.step(1 + steps.backward_cost(node))) return std::nullopt;
        steps.backward(node, [&](const AdjacencyEntry& entry) {
          Mark& mark = marks[entry.neighbour];
          if (mark.backward != kUnset) return;
          mark.backward = depth;
          next.push_back(entry.neighbour);
          backward_cost += steps.backward_cost(entry.neighbour);
          if (mark.forward != kUnset) met = true;
        });
      }
      backward.swap(next);
    }
  }
  const std::uint32_t distance = forward_depth + backward_depth;

  // The nodes on shortest paths, level by level outwards from where the sides met: towards the
  // start by the steps into each node (a predecessor one forward level closer), towards the
  // end by the steps out of it (a successor one backward level closer).
  std::vector<Slot> layer;
  for (Slot node : forward) {
    Mark& mark = marks[node];
    if (mark.backward == backward_depth) {
      mark.level = forward_depth;
      layer.push_back(node);
    }
  }
  std::vector<Slot> meeting = layer;
  for (std::uint32_t level = forward_depth; level > 0; --level) {
    next.clear();
    for (Slot node : layer) {
      if (!proceed.step(1 + steps.backward_cost(node))) return std::nullopt;
      steps.backward(node, [&](const AdjacencyEntry& entry) {
        Mark& mark = marks[entry.neighbour];
        if (mark.forward != level - 1 || mark.level != kUnset) return;
        mark.level = level - 1;
        next.push_back(entry.neighbour);
      });
    }
    layer.swap(next);
  }
  layer.swap(meeting);
  for (std::uint32_t level = forward_depth; level < distance; ++level) {
    next.clear();
    for (Slot node : layer) {
      if (!proceed.step(1 + steps.forward_cost(node))) return std::nullopt;
      steps.forward(node, [&](const AdjacencyEntry& entry) {
        Mark& mark = marks[entry.neighbour];
        if (mark.backward != distance - level - 1 || mark.level != kUnset) return;
        mark.level = level + 1;
        next.push_back(entry.neighbour);
      });
    }
    layer.swap(next);
  }

  SlotPath path{start, {}};
  path.relationships.reserve(distance);
  Slot node = start;
  for (std::uint32_t level = 1; level <= distance; ++level) {
    steps.forward(node, [&](const AdjacencyEntry& entry) {
      if (marks[entry.neighbour].level != level) return true;
      path.relationships.push_back(entry.relationship);
      node = entry.neighbour;
      return false;
    });
  }
  return path;
}

}  // namespace

std::optional<SlotPath> find_shortest_path(const StoreGraph& graph, Slot start, Slot end,
                                           const PathRule& rule) {
  if (!plain_search(start, end, rule)) return find_layered_shortest_path(graph, start, end, rule);
  if (start == end) return SlotPath{start, {}};
  return with_path_steps(graph, rule, [&](const auto& steps) {
    return search_from_both_ends(graph, start, end, steps, rule);
  });
}

namespace {

// Predecessor lists, kept in the order their pairs were found, as linked entries.
struct Predecessor {
  Slot node;  // where the relationship comes from
  Slot relationship;
  std::uint32_t next;  // index of the next entry of the same node, or kNoEntry
};
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

struct Frame {
  Slot node;
  std::uint32_t cursor;         // next predecessor entry to try
  Slot relationship = kNoSlot;  // relationship into `node` on the path being built
};

template <class Steps>
std::vector<SlotPath> search_from_start(const StoreGraph& graph, Slot start, Slot end,
                                        const Steps& steps, const PathRule& rule) {
  SearchProceed proceed(rule.proceed);
  const std::uint32_t max_length = rule.max_length;
  std::vector<SlotPath> paths;
  const std::size_t slot_count = graph.node_slot_count();
  constexpr std::uint32_t kNoDistance = 0xFFFFFFFFu;
  std::vector<std::uint32_t> distance(slot_count, kNoDistance);
  std::vector<std::uint32_t> first(slot_count, kNoEntry);
  std::vector<std::uint32_t> last(slot_count, kNoEntry);
  std::vector<Predecessor> entries;
  std::vector<Slot> queue;

  auto append_predecessor = [&](Slot node, Slot from, Slot relationship) {
    auto index = static_cast<std::uint32_t>(entries.size());
    entries.push_back(Predecessor{from, relationship, kNoEntry});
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
    if (d >= max_length) break;
    if (!proceed.step(1 + steps.forward_cost(current))) return paths;
    steps.forward(current, [&](const AdjacencyEntry& entry) {
      const Slot next = entry.neighbour;
      if (distance[next] == kNoDistance) {
        distance[next] = d + 1;
        append_predecessor(next, current, entry.relationship);
        queue.push_back(next);
      } else if (distance[next] == d + 1) {
        append_predecessor(next, current, entry.relationship);
      }
    });
  }
  if (distance[end] == kNoDistance) return paths;

  // Depth first from the end node; the frame of the start node closes one path, whose
  // relationships are those chosen in the frames below it, read from the top down.
  std::vector<Frame> stack;
  stack.push_back(Frame{end, first[end]});
  while (!stack.empty()) {
    // The shortest paths may be exponentially many.
    if (!proceed.step()) return {};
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
    const Slot previous = entry.node;
    stack.push_back(Frame{previous, first[previous]});  // may reallocate: `top` not used after
  }
  return paths;
}

}  // namespace

std::vector<SlotPath> find_all_shortest_paths(const StoreGraph& graph, Slot start, Slot end,
                                              const PathRule& rule) {
  if (!plain_search(start, end, rule)) return find_layered_shortest_paths(graph, start, end, rule);
  if (start == end) return {SlotPath{start, {}}};
  return with_path_steps(graph, rule, [&](const auto& steps) {
    return search_from_start(graph, start, end, steps, rule);
  });
}

}  // namespace tarn
