// What the updating clauses count: sets of ids, labels and property keys behind the counters,
// so a property written twice counts once and an entity created and deleted counts as neither.
#include <gtest/gtest.h>

#include "harness.h"

namespace tarn::testing {
namespace {

struct Counts {
  std::uint64_t nodes_created, nodes_deleted, relationships_created, relationships_deleted,
      properties_set, labels_added, labels_removed;
  friend bool operator==(const Counts&, const Counts&) = default;
};

Counts counts_of(const QueryStatistics& s) {
  return {s.nodes_created,  s.nodes_deleted, s.relationships_created, s.relationships_deleted,
          s.properties_set, s.labels_added,  s.labels_removed};
}

TEST(UpdateStatistics, CountsFollowTheSets) {
  struct Case {
    std::string_view setup;
    std::string_view query;
    Counts counts;
  };
  const Case cases[] = {
      {"", "CREATE (n:A {x: 1, y: null})-[:R {w: 1}]->(m)", {2, 0, 1, 0, 2, 1, 0}},
      // Created and deleted again: neither; the label stays new, nothing is removed.
      {"", "CREATE (n:A {x: 1}) DELETE n", {0, 0, 0, 0, 1, 1, 0}},
      {"", "CREATE (:A), (:A)", {2, 0, 0, 0, 0, 1, 0}},
      {"CREATE (:A)", "CREATE (:A)", {1, 0, 0, 0, 0, 0, 0}},
      {"CREATE (:N)", "MATCH (n) SET n.x = 1, n.x = 2", {0, 0, 0, 0, 1, 0, 0}},
      {"CREATE (:N)", "MATCH (n) SET n.x = null", {0, 0, 0, 0, 1, 0, 0}},
      {"CREATE (:N)", "MATCH (n) SET n:N, n:M", {0, 0, 0, 0, 0, 1, 0}},
      {"CREATE (:N:M)", "MATCH (n) REMOVE n:M, n:Z, n.x", {0, 0, 0, 0, 0, 0, 1}},
      {"CREATE (n:N)-[:R]->(n), (n)-[:R]->(:O)",
       "MATCH (n:N) DETACH DELETE n",
       {0, 1, 0, 3, 0, 0, 1}},
      // The labels removed are those the node carries when it is deleted.
      {"CREATE (:N)", "MATCH (n:N) SET n:M DELETE n", {0, 1, 0, 0, 0, 1, 2}},
      {"CREATE (:N)-[:R]->(:O)", "MATCH ()-[r]->() DELETE r", {0, 0, 0, 1, 0, 0, 0}},
      {"", "CREATE ()-[r:R]->() DELETE r", {2, 0, 0, 0, 0, 0, 0}},
      {"", "MERGE (n:X {v: 1}) ON CREATE SET n.w = 2", {1, 0, 0, 0, 2, 1, 0}},
      {"", "FOREACH (x IN [1, 2] | CREATE (:F {v: x}))", {2, 0, 0, 0, 2, 1, 0}},
      // Whole maps written and single keys of the same record count each key once; a map
      // written by SET counts its null entries, one a record is created with does not.
      {"", "CREATE (n {a: 1, b: null}) SET n += {a: 2, c: 3}", {1, 0, 0, 0, 2, 0, 0}},
      {"", "CREATE (n {a: 1}) SET n.a = 5, n.b = 6", {1, 0, 0, 0, 2, 0, 0}},
      {"", "CREATE (n {a: 1, b: 2}) SET n = {b: null}", {1, 0, 0, 0, 2, 0, 0}},
      {"", "CREATE (n {a: 1}), (m {a: 1})", {2, 0, 0, 0, 2, 0, 0}},
      {"", "CREATE (n {a: 1}) SET n += {a: 1} SET n += {a: 2, b: 1}", {1, 0, 0, 0, 2, 0, 0}},
      {"CREATE ()", "MATCH (n) SET n += {a: null, b: 1}", {0, 0, 0, 0, 2, 0, 0}},
      {"CREATE (), ()", "MATCH (n) SET n = {a: 1, b: 2}", {0, 0, 0, 0, 4, 0, 0}},
      {"", "CREATE ()-[r:R {a: 1, b: null}]->() SET r.a = 2, r += {c: 1}", {2, 0, 1, 0, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    GraphStorage storage;
    if (!c.setup.empty()) {
      ASSERT_TRUE(run_query(storage, c.setup).ok);
    }
    Outcome outcome = run_query(storage, c.query);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(counts_of(outcome.statistics), c.counts);
  }
}

}  // namespace
}  // namespace tarn::testing
