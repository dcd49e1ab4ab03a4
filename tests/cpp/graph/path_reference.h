// A brute-force reference for the shortest-path searches, independent of the store's code:
// it enumerates every walk of the shortest length and orders the paths by their documented
// tie-break rule.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarn::testing {

// A directed multigraph as its relationships in creation order.
struct EdgeListGraph {
  struct Edge {
    std::uint64_t id;
    std::uint64_t start;
    std::uint64_t end;
  };
  std::vector<std::uint64_t> nodes;
  std::vector<Edge> edges;

  // Outgoing edges of `node`, newest first, as indexes into `edges`.
  std::vector<std::size_t> outgoing(std::uint64_t node) const {
    std::vector<std::size_t> out;
    for (std::size_t i = edges.size(); i-- > 0;) {
      if (edges[i].start == node) out.push_back(i);
    }
    return out;
  }
};

// Paths as relationship ids; all shortest paths from `start` to `end` in the order the searches
// must give them. For start == end, one empty path.
inline std::vector<std::vector<std::uint64_t>> reference_all_shortest(const EdgeListGraph& g,
                                                                      std::uint64_t start,
                                                                      std::uint64_t end) {
  if (start == end) return {{}};
  // Breadth-first discovery order, level by level: the rank of a node is its queue position.
  std::map<std::uint64_t, std::size_t> rank;
  std::map<std::uint64_t, std::size_t> distance;
  std::vector<std::uint64_t> order{start};
  rank[start] = 0;
  distance[start] = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t e : g.outgoing(order[i])) {
      std::uint64_t next = g.edges[e].end;
      if (rank.count(next)) continue;
      rank[next] = order.size();
      distance[next] = distance[order[i]] + 1;
      order.push_back(next);
    }
  }
  if (!distance.count(end)) return {};
  const std::size_t length = distance[end];

  // Every walk of exactly `length` edges from start to end.
  std::vector<std::vector<std::size_t>> walks;
  std::vector<std::size_t> walk;
  auto extend = [&](auto&& self, std::uint64_t node) -> void {
    if (walk.size() == length) {
      if (node == end) walks.push_back(walk);
      return;
    }
    for (std::size_t e : g.outgoing(node)) {
      walk.push_back(e);
      self(self, g.edges[e].end);
      walk.pop_back();
    }
  };
  extend(extend, start);

  // Tie-break: compare from the last step backward; a step ranks by its source node's queue
  // position, then by the edge's place in that node's newest-first list (newer first).
  auto step_key = [&](std::size_t e) {
    return std::pair<std::size_t, std::size_t>{rank[g.edges[e].start], g.edges.size() - e};
  };
  std::sort(walks.begin(), walks.end(), [&](const auto& a, const auto& b) {
    for (std::size_t i = length; i-- > 0;) {
      if (step_key(a[i]) != step_key(b[i])) return step_key(a[i]) < step_key(b[i]);
    }
    return false;
  });
  std::vector<std::vector<std::uint64_t>> paths;
  for (const auto& w : walks) {
    std::vector<std::uint64_t> ids;
    for (std::size_t e : w) ids.push_back(g.edges[e].id);
    paths.push_back(ids);
  }
  return paths;
}

}  // namespace tarn::testing
