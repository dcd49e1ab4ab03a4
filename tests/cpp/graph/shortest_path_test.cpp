// The store's shortest-path operations on small graphs whose answers are known by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graph/storage.h"

namespace tarn {
namespace {

// A path as "a-r1->b-r2->c" with node names and relationship ids; "<-r1-" for a relationship
// walked against its direction.
std::string render(const GraphStorage& store, const StoredPath& path,
                   const std::vector<std::string>& names) {
  std::string out = names.at(path.nodes.at(0).id);
  for (std::size_t i = 0; i < path.relationships.size(); ++i) {
    const StoredRelationship& r = path.relationships[i];
    const bool along = store.relationship_endpoints(r.id).value().start == path.nodes.at(i).id;
    out += (along ? "-" : "<-") + std::to_string(r.id) + (along ? "->" : "-") +
           names.at(path.nodes.at(i + 1).id);
  }
  return out;
}

struct Graph {
  GraphStorage store;
  std::vector<std::string> names{"?"};  // by node id

  NodeId node(std::string name) {
    names.push_back(std::move(name));
    return store.insert_node({}, PropertyMap{});
  }
  RelationshipId rel(NodeId from, NodeId to, std::string_view type = "R") {
    return store.insert_relationship(from, to, type, PropertyMap{}).value();
  }
  std::string one(NodeId from, NodeId to, const PathRule& rule = {}) const {
    auto path = store.shortest_path(from, to, rule);
    return path ? render(store, *path, names) : "none";
  }
  std::string all(NodeId from, NodeId to, const PathRule& rule = {}) const {
    std::string out;
    for (const StoredPath& path : store.all_shortest_paths(from, to, rule)) {
      out += (out.empty() ? "" : " | ") + render(store, path, names);
    }
    return out.empty() ? "none" : out;
  }
};

TEST(ShortestPath, NewestRelationshipAndQueueOrderBreakTies) {
  Graph g;
  NodeId a = g.node("a");
  NodeId b = g.node("b");
  NodeId c = g.node("c");
  NodeId d = g.node("d");
  g.rel(a, b);  // 1, older than a->c
  g.rel(a, c);  // 2
  g.rel(b, d);  // 3
  g.rel(c, d);  // 4
  EXPECT_EQ(g.one(a, d), "a-2->c-4->d");
  EXPECT_EQ(g.all(a, d), "a-2->c-4->d | a-1->b-3->d");
}

TEST(ShortestPath, ParallelRelationshipsGiveOnePathEachNewestFirst) {
  Graph g;
  NodeId a = g.node("a");
  NodeId b = g.node("b");
  g.rel(a, b);  // r1
  g.rel(a, b);  // r2
  EXPECT_EQ(g.one(a, b), "a-2->b");
  EXPECT_EQ(g.all(a, b), "a-2->b | a-1->b");
}

TEST(ShortestPath, FollowsOutgoingRelationshipsOnlyAndNeverALongerRoute) {
  Graph g;
  NodeId a = g.node("a");
  NodeId b = g.node("b");
  NodeId c = g.node("c");
  g.rel(a, b);
  g.rel(b, c);
  EXPECT_EQ(g.one(a, c), "a-1->b-2->c");
  EXPECT_EQ(g.all(a, c), "a-1->b-2->c");
  EXPECT_EQ(g.one(c, a), "none");
  EXPECT_EQ(g.all(c, a), "none");
  g.rel(a, c);
  EXPECT_EQ(g.all(a, c), "a-3->c");
  g.rel(c, a);  // a cycle changes nothing
  EXPECT_EQ(g.all(a, c), "a-3->c");
}

TEST(ShortestPath, SameNodeGivesTheOneNodePath) {
  Graph g;
  NodeId a = g.node("a");
  g.rel(a, a);
  EXPECT_EQ(g.one(a, a), "a");
  EXPECT_EQ(g.all(a, a), "a");
  auto path = g.store.shortest_path(a, a);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->nodes.size(), 1u);
  EXPECT_TRUE(path->relationships.empty());
}

TEST(ShortestPath, AbsentIdsFindNothing) {
  Graph g;
  NodeId a = g.node("a");
  NodeId b = g.node("b");
  g.rel(a, b);
  ASSERT_TRUE(g.store.detach_delete_node(b).has_value());
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, NodeId{77}}}) {
    EXPECT_FALSE(g.store.shortest_path(from, to).has_value());
    EXPECT_TRUE(g.store.all_shortest_paths(from, to).empty());
  }
}

// A chain of diamonds: 2^k shortest paths, listed depth first from the end node.
TEST(ShortestPath, AllShortestPathsComeOutDepthFirstFromTheEnd) {
  Graph g;
  NodeId s = g.node("s");
  NodeId top1 = g.node("t1");
  NodeId bottom1 = g.node("b1");
  NodeId m = g.node("m");
  NodeId top2 = g.node("t2");
  NodeId bottom2 = g.node("b2");
  NodeId e = g.node("e");
  g.rel(s, top1);     // 1
  g.rel(s, bottom1);  // 2
  g.rel(top1, m);     // 3
  g.rel(bottom1, m);  // 4
  g.rel(m, top2);     // 5
  g.rel(m, bottom2);  // 6
  g.rel(top2, e);     // 7
  g.rel(bottom2, e);  // 8
  // Queue order: s, b1, t1, m, b2, t2. e's predecessors: b2 (queued first), then t2; m's:
  // b1, then t1.
  EXPECT_EQ(g.all(s, e),
            "s-2->b1-4->m-6->b2-8->e | s-1->t1-3->m-6->b2-8->e | "
            "s-2->b1-4->m-5->t2-7->e | s-1->t1-3->m-5->t2-7->e");
  EXPECT_EQ(g.one(s, e), "s-2->b1-4->m-6->b2-8->e");
}

// Each node of a path is the far end of the relationship before it, whichever way that
// relationship points; a type filter holds at every step.
TEST(ShortestPath, RulesGiveDirectionTypesAndBounds) {
  Graph g;
  NodeId a = g.node("a");
  NodeId b = g.node("b");
  NodeId c = g.node("c");
  g.rel(a, b);       // 1
  g.rel(c, b);       // 2
  g.rel(a, c, "S");  // 3
  PathRule both;
  both.direction = Direction::Both;
  PathRule incoming;
  incoming.direction = Direction::Incoming;
  PathRule only_r = both;
  only_r.types = g.store.type_filter(std::vector<std::string>{"R"});
  PathRule at_least_two = both;
  at_least_two.min_length = 2;
  PathRule at_most_one = only_r;
  at_most_one.max_length = 1;
  EXPECT_EQ(g.one(a, c), "a-3->c");
  EXPECT_EQ(g.one(c, a), "none");
  EXPECT_EQ(g.one(c, a, incoming), "c<-3-a");
  EXPECT_EQ(g.one(a, c, only_r), "a-1->b<-2-c");
  EXPECT_EQ(g.all(c, a, only_r), "c-2->b<-1-a");
  EXPECT_EQ(g.all(a, c, at_least_two), "a-1->b<-2-c");
  EXPECT_EQ(g.all(a, a, at_least_two), "a-3->c-2->b<-1-a | a-1->b<-2-c<-3-a");
  EXPECT_EQ(g.one(a, c, at_most_one), "none");
}

// Paths carry copies: a later change to the store does not reach them.
TEST(ShortestPath, PathsHoldCopiesOfTheRecords) {
  GraphStorage store;
  std::vector<std::string> person{"Person"};
  NodeId a = store.insert_node(person, PropertyMap{});
  NodeId b = store.insert_node({}, PropertyMap{});
  RelationshipId r = store.insert_relationship(a, b, "KNOWS", PropertyMap{}).value();
  ASSERT_TRUE(store.set_relationship_property(r, "since", value_to_property(Value::integer(1)))
                  .has_value());
  auto path = store.shortest_path(a, b);
  ASSERT_TRUE(path.has_value());
  ASSERT_TRUE(store.detach_delete_node(a).has_value());
  EXPECT_EQ(path->nodes[0].labels, person);
  EXPECT_EQ(path->relationships[0].rel_type, "KNOWS");
  ASSERT_NE(path->relationships[0].properties.get("since"), nullptr);
}

// A search over a big graph runs for seconds, so it asks the rule's proceed as it goes (in its
// breadth-first levels and in its walk back over the paths), and a no ends it with nothing
// found; what it leaves behind does not disturb the next search.
TEST(ShortestPath, AProceedThatSaysNoAbandonsEverySearch) {
  Graph ring;  // 3,000 nodes round a circle: each search steps past most of them
  std::vector<NodeId> around;
  for (int i = 0; i < 3000; ++i) around.push_back(ring.node("r" + std::to_string(i)));
  for (std::size_t i = 0; i < around.size(); ++i) {
    ring.rel(around[i], around[(i + 1) % around.size()]);
  }
  Graph diamonds;  // 12 diamonds in a row: few nodes, 4,096 shortest paths to walk back over
  NodeId first = diamonds.node("d0");
  NodeId last = first;
  for (int i = 1; i <= 12; ++i) {
    NodeId upper = diamonds.node("u" + std::to_string(i));
    NodeId lower = diamonds.node("l" + std::to_string(i));
    NodeId next = diamonds.node("d" + std::to_string(i));
    for (NodeId side : {upper, lower}) {
      diamonds.rel(last, side);
      diamonds.rel(side, next);
    }
    last = next;
  }
  struct Search {
    std::string_view name;
    const Graph& graph;
    NodeId from;
    NodeId to;
    bool all;
    std::uint32_t min_length;
    std::size_t paths;
    std::size_t length;
  };
  const Search searches[] = {
      {"one, from both ends", ring, around.front(), around.back(), false, 0, 1, 2999},
      {"all, breadth first", ring, around.front(), around.back(), true, 0, 1, 2999},
      {"one, layered", ring, around.front(), around.front(), false, 1, 1, 3000},
      {"all, layered", ring, around.front(), around.front(), true, 1, 1, 3000},
      {"all, many paths", diamonds, first, last, true, 0, 4096, 24},
      {"all, many paths, layered", diamonds, first, last, true, 2, 4096, 24},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(search.name);
    auto find = [&](const PathRule& rule) {
      if (search.all) return search.graph.store.all_shortest_paths(search.from, search.to, rule);
      std::vector<StoredPath> found;
      if (auto path = search.graph.store.shortest_path(search.from, search.to, rule)) {
        found.push_back(std::move(*path));
      }
      return found;
    };
    PathRule rule;
    rule.min_length = search.min_length;
    std::size_t asks = 0;
    rule.proceed = [&asks] {
      ++asks;
      return true;
    };
    std::vector<StoredPath> found = find(rule);
    ASSERT_EQ(found.size(), search.paths);
    EXPECT_EQ(found.front().relationships.size(), search.length);
    EXPECT_GE(asks, 10u);

    rule.proceed = [] { return false; };
    EXPECT_TRUE(find(rule).empty());

    rule.proceed = nullptr;
    EXPECT_EQ(find(rule).size(), search.paths);
  }
}

}  // namespace
}  // namespace tarn
