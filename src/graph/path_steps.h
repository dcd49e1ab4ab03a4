// The steps a shortest-path search may take from a node under a PathRule, for the searches of
// path_search.cpp and layered_path_search.cpp. The direction and whether anything is filtered
// are template arguments, so the plain search along every outgoing relationship walks the
// lists as directly as it would without a rule.
#pragma once

#include <cstdint>
#include <type_traits>

#include "graph/path_search.h"

namespace tarn {

template <Direction kDirection, bool kFiltered>
class PathSteps {
 public:
  PathSteps(const StoreGraph& graph, const PathRule& rule) : graph_(graph), rule_(rule) {}

  // `visit(const AdjacencyEntry&)` for each relationship a path may take out of `node`, in the
  // order ties are decided by; the entry's neighbour is where the step leads. A visitor that
  // returns bool stops the walk by returning false.
  template <class Visit>
  void forward(Slot node, Visit&& visit) const {
    walk<kDirection>(node, visit);
  }
  // The same for the relationships a path may take into `node`; the entry's neighbour is where
  // the step comes from.
  template <class Visit>
  void backward(Slot node, Visit&& visit) const {
    walk<kReversed>(node, visit);
  }
  // What walking a node's steps costs, counted in list entries.
  std::uint64_t forward_cost(Slot node) const { return cost<kDirection>(node); }
  std::uint64_t backward_cost(Slot node) const { return cost<kReversed>(node); }

 private:
  static constexpr Direction kReversed = kDirection == Direction::Outgoing   ? Direction::Incoming
                                         : kDirection == Direction::Incoming ? Direction::Outgoing
                                                                             : Direction::Both;

  bool passes(const AdjacencyEntry& entry) const {
    if constexpr (!kFiltered) {
      return true;
    } else {
      if (!rule_.types.allows_any() &&
          !rule_.types.allows(graph_.relationship(entry.relationship).data.type)) {
        return false;
      }
      return !rule_.admits || rule_.admits(graph_.relationship_id(entry.relationship));
    }
  }

  template <class Visit>
  static bool keep_going(Visit& visit, const AdjacencyEntry& entry) {
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, const AdjacencyEntry&>, bool>) {
      return visit(entry);
    } else {
      visit(entry);
      return true;
    }
  }

  // The store's list walks cannot be cut short: once a visitor has said stop, `stopped` skips
  // the rest.
  template <Direction kWay, class Visit>
  void walk(Slot node, Visit& visit) const {
    bool stopped = false;
    auto step = [&](const AdjacencyEntry& entry) {
      if (stopped || !passes(entry)) return;
      stopped = !keep_going(visit, entry);
    };
    if constexpr (kWay != Direction::Incoming) graph_.for_each_outgoing(node, step);
    if constexpr (kWay == Direction::Incoming) graph_.for_each_incoming(node, step);
    if constexpr (kWay == Direction::Both) {
      if (stopped) return;
      graph_.for_each_incoming(node, [&](const AdjacencyEntry& entry) {
        // A self-loop stands in both lists; a path that goes both ways takes it once.
        if (entry.neighbour != node) step(entry);
      });
    }
  }

  template <Direction kWay>
  std::uint64_t cost(Slot node) const {
    const Adjacency& adjacency = graph_.node(node).adjacency;
    if constexpr (kWay == Direction::Outgoing) {
      return adjacency.out_degree();
    } else if constexpr (kWay == Direction::Incoming) {
      return adjacency.in_degree();
    } else {
      return std::uint64_t{adjacency.out_degree()} + adjacency.in_degree();
    }
  }

  const StoreGraph& graph_;
  const PathRule& rule_;
};

// `body(steps)` with the PathSteps made for the rule's direction and filters.
template <class Body>
decltype(auto) with_path_steps(const StoreGraph& graph, const PathRule& rule, Body&& body) {
  const bool filtered = !rule.types.allows_any() || static_cast<bool>(rule.admits);
  switch (rule.direction) {
    case Direction::Outgoing:
      if (filtered) return body(PathSteps<Direction::Outgoing, true>(graph, rule));
      return body(PathSteps<Direction::Outgoing, false>(graph, rule));
    case Direction::Incoming:
      if (filtered) return body(PathSteps<Direction::Incoming, true>(graph, rule));
      return body(PathSteps<Direction::Incoming, false>(graph, rule));
    case Direction::Both:
      break;
  }
  if (filtered) return body(PathSteps<Direction::Both, true>(graph, rule));
  return body(PathSteps<Direction::Both, false>(graph, rule));
}

}  // namespace tarn
