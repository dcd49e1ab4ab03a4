// A brute-force reference for the shortest-path searches, independent of the store's code:
// it enumerates every path of each length that could be the shortest (no relationship twice,
// nodes may repeat) and orders the paths of the first length found by their documented
// tie-break rule.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tarn::testing {

// A directed multigraph as its relationships in creation order.
struct EdgeListGraph {
  struct Edge {
    std::uint64_t id;
    std::uint64_t start;
    std::uint64_t end;
    std::uint32_t type = 0;
  };
  std::vector<std::uint64_t> nodes;
  std::vector<Edge> edges;
};

// What a path may be made of, as the searches' rule says it.
struct ReferenceRule {
  enum class Way { Outgoing, Incoming, Both };
  Way way = Way::Outgoing;
  std::set<std::uint32_t> types;    // empty: every type
  std::set<std::uint64_t> refused;  // relationship ids the property test turns down
  std::uint32_t min_length = 0;
  std::uint32_t max_length = std::numeric_limits<std::uint32_t>::max();
};

// One step a path may take from a node: the edge's index and the node it leads to.
struct ReferenceStep {
  std::size_t edge;
  std::uint64_t to;
};

// The steps out of `node` in tie-break order: the outgoing edges newest first (Outgoing, Both),
// then the incoming edges newest first (Incoming, Both; a self-loop only once for Both).
inline std::vector<ReferenceStep> reference_steps(const EdgeListGraph& g, const ReferenceRule& rule,
                                                  std::uint64_t node) {
  std::vector<ReferenceStep> out;
  auto admitted = [&](const EdgeListGraph::Edge& e) {
    return (rule.types.empty() || rule.types.count(e.type)) && !rule.refused.count(e.id);
  };
  if (rule.way != ReferenceRule::Way::Incoming) {
    for (std::size_t i = g.edges.size(); i-- > 0;) {
      if (g.edges[i].start == node && admitted(g.edges[i])) out.push_back({i, g.edges[i].end});
    }
  }
  if (rule.way != ReferenceRule::Way::Outgoing) {
    for (std::size_t i = g.edges.size(); i-- > 0;) {
      const auto& e = g.edges[i];
      if (e.end != node || !admitted(e)) continue;
      if (rule.way == ReferenceRule::Way::Both && e.start == node) continue;
      out.push_back({i, e.start});
    }
  }
  return out;
}

// Paths as relationship ids; every shortest path from `start` to `end` under `rule`, in the
// order the searches must give them.
inline std::vector<std::vector<std::uint64_t>> reference_all_shortest(
    const EdgeListGraph& g, std::uint64_t start, std::uint64_t end,
    const ReferenceRule& rule = {}) {
  // No path is shorter than the distance, so the lengths tried begin there.
  std::map<std::uint64_t, std::uint32_t> distance{{start, 0}};
  std::vector<std::uint64_t> queue{start};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (const ReferenceStep& step : reference_steps(g, rule, queue[i])) {
      if (distance.emplace(step.to, distance[queue[i]] + 1).second) queue.push_back(step.to);
    }
  }
  if (!distance.count(end)) return {};
  const std::uint32_t longest = std::min<std::uint64_t>(rule.max_length, g.edges.size());

  for (std::uint32_t length = std::max(rule.min_length, distance[end]); length <= longest;
       ++length) {
    // Every path of exactly `length` relationships from the start, none used twice. Each
    // step remembers the node it leaves and its place among that node's steps.
    struct Taken {
      std::uint64_t from;
      std::size_t edge;
      std::size_t place;
    };
    std::vector<std::vector<Taken>> found;
    std::vector<Taken> walk;
    std::vector<bool> used(g.edges.size(), false);
    bool any_of_length = false;
    auto extend = [&](auto&& self, std::uint64_t node) -> void {
      if (walk.size() == length) {
        any_of_length = true;
        if (node == end) found.push_back(walk);
        return;
      }
      const std::vector<ReferenceStep> steps = reference_steps(g, rule, node);
      for (std::size_t place = 0; place < steps.size(); ++place) {
        if (used[steps[place].edge]) continue;
        used[steps[place].edge] = true;
        walk.push_back({node, steps[place].edge, place});
        self(self, steps[place].to);
        walk.pop_back();
        used[steps[place].edge] = false;
      }
    };
    extend(extend, start);
    if (!any_of_length) return {};  // nor any longer one
    if (found.empty()) continue;

    // The rank of a node at a depth: its place in that depth's discovery order, where each
    // depth lists, once each, the nodes reached in one step from the nodes of the depth before,
    // those taken in order and each one's steps in order.
    std::vector<std::vector<std::uint64_t>> layers{{start}};
    for (std::uint32_t depth = 0; depth < length; ++depth) {
      std::vector<std::uint64_t> next;
      for (std::uint64_t node : layers[depth]) {
        for (const ReferenceStep& step : reference_steps(g, rule, node)) {
          if (std::find(next.begin(), next.end(), step.to) == next.end()) next.push_back(step.to);
        }
      }
      layers.push_back(std::move(next));
    }
    auto rank = [&](std::uint64_t node, std::size_t depth) {
      const auto& layer = layers[depth];
      return static_cast<std::size_t>(std::find(layer.begin(), layer.end(), node) - layer.begin());
    };
    // Tie-break: compare from the last step backward; a step ranks by the rank of the node it
    // leaves, then by its place among that node's steps.
    auto key = [&](const std::vector<Taken>& w, std::size_t i) {
      return std::pair<std::size_t, std::size_t>{rank(w[i].from, i), w[i].place};
    };
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
      for (std::size_t i = length; i-- > 0;) {
        if (key(a, i) != key(b, i)) return key(a, i) < key(b, i);
      }
      return false;
    });
    std::vector<std::vector<std::uint64_t>> paths;
    for (const auto& w : found) {
      std::vector<std::uint64_t> ids;
      for (const Taken& t : w) ids.push_back(g.edges[t.edge].id);
      paths.push_back(std::move(ids));
    }
    return paths;
  }
  return {};
}

}  // namespace tarn::testing
