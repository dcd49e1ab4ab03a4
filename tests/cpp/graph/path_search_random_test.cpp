// Both shortest-path searches against the brute-force reference on random small graphs with
// self-loops, parallel relationships, unreachable targets and reused slots: along every
// outgoing relationship, and under random rules (direction, types, refused relationships,
// length bounds).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "graph/path_search.h"
#include "path_reference.h"

namespace tarn {
namespace {

using testing::EdgeListGraph;
using testing::ReferenceRule;

struct Built {
  StoreGraph graph;
  std::vector<Slot> node_slot;  // by node index
  EdgeListGraph reference;
};

struct Shape {
  int max_nodes;
  int max_relationships;
};

// Builds a random graph; some nodes and relationships are deleted along the way so slots get
// reused and slot order differs from id order.
void build_random(std::mt19937& rng, const Shape& shape, Built& built) {
  std::uniform_int_distribution<int> node_count_dist(1, shape.max_nodes);
  const int node_count = node_count_dist(rng);
  StoreGraph& graph = built.graph;
  // A throwaway node whose slot is freed first, so later nodes land on reused slots.
  graph.reserve_node_slot();
  Slot scratch = graph.add_node(1000, NodeData{});
  graph.remove_node(scratch);
  for (int i = 0; i < node_count; ++i) {
    graph.reserve_node_slot();
    built.node_slot.push_back(graph.add_node(static_cast<NodeId>(i + 1), NodeData{}));
    built.reference.nodes.push_back(static_cast<std::uint64_t>(i + 1));
  }
  std::uniform_int_distribution<int> edge_count_dist(0, shape.max_relationships);
  std::uniform_int_distribution<int> pick(0, node_count - 1);
  std::uniform_int_distribution<std::uint32_t> pick_type(0, 2);
  std::bernoulli_distribution delete_some(0.15);
  const int edge_count = edge_count_dist(rng);
  std::vector<std::pair<Slot, std::size_t>> live;  // slot, index into reference edges
  for (int e = 0; e < edge_count; ++e) {
    int from = pick(rng);
    int to = pick(rng);
    auto id = static_cast<RelationshipId>(e + 1);
    const TypeCode type = pick_type(rng);
    graph.reserve_relationship(built.node_slot[from], built.node_slot[to], id);
    Slot slot =
        graph.add_relationship(id, built.node_slot[from], built.node_slot[to], RelData{type});
    built.reference.edges.push_back(
        {id, static_cast<std::uint64_t>(from + 1), static_cast<std::uint64_t>(to + 1), type});
    live.emplace_back(slot, built.reference.edges.size() - 1);
    if (delete_some(rng) && !live.empty()) {
      std::uniform_int_distribution<std::size_t> victim(0, live.size() - 1);
      std::size_t v = victim(rng);
      graph.remove_relationship(live[v].first);
      built.reference.edges.erase(built.reference.edges.begin() +
                                  static_cast<std::ptrdiff_t>(live[v].second));
      for (auto& [s, index] : live) {
        if (index > live[v].second) --index;
      }
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(v));
    }
  }
}

std::vector<std::uint64_t> relationship_ids(const StoreGraph& graph, const SlotPath& path) {
  std::vector<std::uint64_t> ids;
  for (Slot r : path.relationships) ids.push_back(graph.relationship_id(r));
  return ids;
}

// Checks that each relationship continues where the previous one ended, in the rule's
// direction; returns whether the path comes back to a node it passed.
bool expect_connected(const StoreGraph& graph, const SlotPath& path, Slot end, Direction way) {
  Slot at = path.start;
  std::set<Slot> passed{at};
  bool repeats = false;
  for (Slot r : path.relationships) {
    const auto& record = graph.relationship(r);
    if (way == Direction::Outgoing) {
      EXPECT_EQ(record.start, at);
    } else if (way == Direction::Incoming) {
      EXPECT_EQ(record.end, at);
    }
    EXPECT_TRUE(record.start == at || record.end == at);
    at = record.start == at ? record.end : record.start;
    repeats |= !passed.insert(at).second;
  }
  EXPECT_EQ(at, end);
  return repeats;
}

struct PairCounts {
  int reachable = 0;
  int unreachable = 0;
  int tied = 0;
  int long_paths = 0;     // four relationships or more
  int past_distance = 0;  // a lower bound above the distance, and still a path
  int repeated_node = 0;  // a path that comes back to a node it passed
};

struct Rules {
  PathRule store;
  ReferenceRule reference;
};

// A rule for the graphs of build_random: any direction, some of the three types, a few
// relationships refused by id, and length bounds around the small distances those graphs have.
Rules random_rule(std::mt19937& rng, const EdgeListGraph& graph) {
  Rules rules;
  const int way = std::uniform_int_distribution<int>(0, 2)(rng);
  rules.store.direction = way == 0   ? Direction::Outgoing
                          : way == 1 ? Direction::Incoming
                                     : Direction::Both;
  rules.reference.way = way == 0   ? ReferenceRule::Way::Outgoing
                        : way == 1 ? ReferenceRule::Way::Incoming
                                   : ReferenceRule::Way::Both;
  if (std::bernoulli_distribution(0.5)(rng)) {
    rules.store.types = TypeFilter::none();
    for (TypeCode type = 0; type < 3; ++type) {
      if (std::bernoulli_distribution(0.6)(rng)) {
        rules.store.types.add(type);
        rules.reference.types.insert(type);
      }
    }
    if (rules.reference.types.empty()) {  // an empty set means every type to the reference
      rules.store.types.add(2);
      rules.reference.types.insert(2);
    }
  }
  if (std::bernoulli_distribution(0.3)(rng)) {
    for (const auto& edge : graph.edges) {
      if (std::bernoulli_distribution(0.2)(rng)) rules.reference.refused.insert(edge.id);
    }
    const std::set<std::uint64_t> refused = rules.reference.refused;
    rules.store.admits = [refused](RelationshipId id) { return !refused.contains(id); };
  }
  rules.reference.min_length = rules.store.min_length =
      std::uniform_int_distribution<std::uint32_t>(0, 5)(rng);
  if (std::bernoulli_distribution(0.5)(rng)) {
    rules.reference.max_length = rules.store.max_length =
        std::uniform_int_distribution<std::uint32_t>(0, 6)(rng);
  }
  return rules;
}

// Compares both searches with the reference for every ordered pair of nodes of `rounds` graphs,
// along every outgoing relationship or, with `random_rules`, under a new rule for each graph.
PairCounts check_against_reference(std::uint32_t seed, const Shape& shape, int rounds,
                                   bool random_rules = false) {
  std::mt19937 rng(seed);
  PairCounts counts;
  for (int round = 0; round < rounds; ++round) {
    Built built;
    build_random(rng, shape, built);
    const Rules rules = random_rules ? random_rule(rng, built.reference) : Rules{};
    const auto& graph = built.graph;
    const int n = static_cast<int>(built.node_slot.size());
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " from " << a + 1 << " to " << b + 1);
        auto expected =
            testing::reference_all_shortest(built.reference, a + 1, b + 1, rules.reference);
        Slot from = built.node_slot[a];
        Slot to = built.node_slot[b];
        auto one = find_shortest_path(graph, from, to, rules.store);
        auto all = find_all_shortest_paths(graph, from, to, rules.store);
        std::vector<std::vector<std::uint64_t>> got;
        bool repeats = false;
        for (const auto& path : all) {
          EXPECT_EQ(path.start, from);
          repeats |= expect_connected(graph, path, to, rules.store.direction);
          got.push_back(relationship_ids(graph, path));
        }
        EXPECT_EQ(got, expected);
        if (expected.empty()) {
          EXPECT_FALSE(one.has_value());
          ++counts.unreachable;
          continue;
        }
        ++counts.reachable;
        if (expected.size() > 1) ++counts.tied;
        if (expected.front().size() >= 4) ++counts.long_paths;
        const auto plain = testing::reference_all_shortest(
            built.reference, a + 1, b + 1,
            ReferenceRule{rules.reference.way, rules.reference.types, rules.reference.refused});
        if (plain.front().size() < expected.front().size()) ++counts.past_distance;
        if (repeats) ++counts.repeated_node;
        if (!one.has_value()) {
          ADD_FAILURE() << "no path found";
          continue;
        }
        EXPECT_EQ(one->start, from);
        expect_connected(graph, *one, to, rules.store.direction);
        EXPECT_EQ(relationship_ids(graph, *one), expected.front());
      }
    }
  }
  return counts;
}

TEST(PathSearchRandom, AgreesWithBruteForce) {
  PairCounts counts = check_against_reference(20261215, Shape{8, 14}, 400);
  // The generator must exercise every branch it is meant to.
  EXPECT_GT(counts.reachable, 1000);
  EXPECT_GT(counts.unreachable, 1000);
  EXPECT_GT(counts.tied, 100);
}

// Sparse graphs of a few dozen nodes give long paths, so the search from both ends runs
// several levels on each side before they meet, and ties arise far from both ends.
TEST(PathSearchRandom, LongPathsAgreeWithBruteForce) {
  PairCounts counts = check_against_reference(20261216, Shape{30, 45}, 200);
  EXPECT_GT(counts.long_paths, 1000);
  EXPECT_GT(counts.tied, 1000);
  EXPECT_GT(counts.unreachable, 1000);
}

// Small graphs, so that the reference can list every path up to the number of relationships,
// each under its own rule: a lower bound above the distance needs paths that pass a node
// twice, and relationships may not repeat within a path.
TEST(PathSearchRandom, RulesAgreeWithBruteForce) {
  PairCounts counts = check_against_reference(20261217, Shape{6, 10}, 600, true);
  EXPECT_GT(counts.reachable, 1500);
  EXPECT_GT(counts.unreachable, 1500);
  EXPECT_GT(counts.tied, 300);
  EXPECT_GT(counts.past_distance, 500);
  EXPECT_GT(counts.repeated_node, 200);
}

}  // namespace
}  // namespace tarn
