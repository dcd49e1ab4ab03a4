// The loops that answer a whole statement without the evaluator (label scans, one-hop counts,
// shortest-path searches) count their steps too: a check that says stop at its first ask ends
// each of them with the Interrupted error, where without the check the same statement runs to
// its rows. Each loop here takes far more steps than come before the first ask (a search
// counts its cheap list entries in stretches, one step of the statement per stretch).
#include <gtest/gtest.h>

#include <string_view>

#include "harness.h"

namespace tarn::testing {
namespace {

bool stop_now() { return true; }

// 100,000 nodes :N {k} round a circle, each with a relationship :R {w: k % 7} to the next, and
// one node with no label, so a pattern on :N does not start at every node.
GraphStorage& circle() {
  static GraphStorage store;
  static const bool built = [] {
    for (std::string_view setup :
         {"UNWIND range(0, 99999) AS i CREATE (:N {k: i})",
          "MATCH (a:N) WITH collect(a) AS ns UNWIND range(0, size(ns) - 1) AS i "
          "WITH ns[i] AS a, ns[(i + 1) % size(ns)] AS b, i CREATE (a)-[:R {w: i % 7}]->(b)",
          "CREATE ()"}) {
      EXPECT_TRUE(run_query(store, setup).ok) << setup;
    }
    return true;
  }();
  EXPECT_TRUE(built);
  return store;
}

TEST(Interrupt, EveryWholeStatementLoopStops) {
  constexpr std::string_view kQueries[] = {
      // grouped and top-k label scans
      "MATCH (v:N) WHERE v.k >= 0 RETURN v.k % 10 AS g, count(*) AS c, sum(v.k) AS s",
      "MATCH (v:N) WHERE v.k >= 0 RETURN v.k AS k ORDER BY k DESC LIMIT 3",
      // one-hop counts: over the relationships in slot order, by list lengths, along each
      // start node's lists, and per start node
      "MATCH (a)-[r:R]->(b) WHERE r.w > 2 RETURN count(*) AS c",
      "MATCH (a)-[:R]->(b:N) RETURN count(*) AS c",
      "MATCH (a:N)-[:R]->(b) RETURN count(*) AS c",
      "MATCH (a:N)-[r:R]->(b) WHERE r.w > 2 RETURN count(*) AS c",
      "MATCH (a:N)-[:R]->(b) RETURN a.k AS k, count(*) AS c ORDER BY c DESC, k LIMIT 2",
      // shortest paths: from both ends, breadth first, layered by depth
      "MATCH (a:N {k: 0}), (b:N {k: 99999}) MATCH p = shortestPath((a)-[*]->(b)) "
      "RETURN length(p) AS l",
      "MATCH (a:N {k: 0}), (b:N {k: 99999}) MATCH p = allShortestPaths((a)-[*]->(b)) "
      "RETURN length(p) AS l",
      "MATCH (a:N {k: 0}), (b:N {k: 1}) MATCH p = shortestPath((a)-[*2..]->(b)) "
      "RETURN length(p) AS l",
  };
  for (std::string_view query : kQueries) {
    SCOPED_TRACE(query);
    EXPECT_TRUE(run_query(circle(), query).ok);
    const Outcome stopped = run_query(circle(), query, {}, nullptr, stop_now);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.error, "Interrupted: the statement was stopped");
  }
}

}  // namespace
}  // namespace tarn::testing
