// Every allocation of a set of updating queries fails in turn. After each failure the query
// must end with the out-of-memory error (or, for an allocation that may fail, succeed as
// usual), the store must agree with itself and take further queries, and what the clauses
// before the failing one changed must still be there, with the failing clause's own changes
// either made or not, fact by fact, and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "graph/storage.h"
#include "lib/engine.h"

namespace tarn::testing {
namespace {

// The store as facts: "n3" -> "node", "n3:Person" -> "label", "n3.age" -> "30",
// "r2" -> "(1)-[:KNOWS]->(3)", "r2.since" -> "2000". Ids are the same run after run because a
// failed change uses none.
using Facts = std::map<std::string, std::string>;

Facts facts_of(const GraphStorage& storage) {
  Facts facts;
  auto add_properties = [&](const std::string& element, const ValueMap& properties) {
    for (const auto& [key, value] : properties) facts[element + "." + key] = format_value(value);
  };
  for (NodeId id : storage.all_nodes()) {
    const std::string element = "n" + std::to_string(id);
    const std::optional<NodeValue> node = storage.node_value(id);
    facts[element] = "node";
    for (const std::string& label : node->labels) facts[element + ":" + label] = "label";
    add_properties(element, *node->properties);
    for (const Neighbour& out : storage.outgoing_relationships(id)) {
      const std::optional<RelationshipValue> rel = storage.relationship_value(out.relationship);
      const std::string rel_element = "r" + std::to_string(rel->id);
      facts[rel_element] = "(" + std::to_string(rel->start_node_id) + ")-[:" + rel->rel_type +
                           "]->(" + std::to_string(rel->end_node_id) + ")";
      add_properties(rel_element, *rel->properties);
    }
  }
  return facts;
}

std::string describe(const Facts& facts) {
  std::string text;
  for (const auto& [key, value] : facts) text += "  " + key + " = " + value + "\n";
  return text;
}

// Whether every fact of `after_failure` is as in `before` or as in `after` (absent counting as
// a value): the failing clause made some of its changes and the earlier clauses all of theirs.
bool lies_between(const Facts& before, const Facts& after, const Facts& after_failure) {
  auto value_in = [](const Facts& facts, const std::string& key) -> std::optional<std::string> {
    auto found = facts.find(key);
    if (found == facts.end()) return std::nullopt;
    return found->second;
  };
  auto fits = [&](const std::string& key) {
    const std::optional<std::string> seen = value_in(after_failure, key);
    return seen == value_in(before, key) || seen == value_in(after, key);
  };
  for (const Facts* facts : {&before, &after, &after_failure}) {
    for (const auto& [key, value] : *facts) {
      if (!fits(key)) return false;
    }
  }
  return true;
}

constexpr std::string_view kFixture =
    "CREATE (a:Person {name: 'Ann', age: 30})-[:KNOWS {since: 2000}]->"
    "(b:Person {name: 'Bob', age: 40}), (b)-[:KNOWS]->(c:Person {name: 'Cy'}), "
    "(c)-[:LIKES]->(a), (:City {name: 'Oslo'})";

GraphStorage fixture_store() {
  GraphStorage storage;
  auto made = execute_with_params(storage, kFixture, {});
  EXPECT_TRUE(made.has_value()) << made.error().text();
  return storage;
}

std::string rows_text(const ExecutionResult& result) {
  std::string text;
  for (const Row& row : result.rows) {
    for (const Value& value : row.values) text += format_value(value) + "|";
    text += "\n";
  }
  return text;
}

// A query as the steps it changes the store in: each step ends with an updating clause, so
// every prefix of steps is a query of its own whose store is the one to compare with.
struct UpdatingQuery {
  std::vector<std::string> steps;
  std::string tail;  // read after the last step ("" for none)

  std::string prefix(std::size_t count) const {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += steps[i] + " ";
    return text;
  }
  std::string whole() const { return prefix(steps.size()) + tail; }
};

const std::vector<UpdatingQuery>& representative_queries() {
  static const std::vector<UpdatingQuery> queries = {
      {{"CREATE (x:Person:New {name: 'Dee', tags: ['a', 'b'], age: 22})"}, "RETURN x.name"},
      {{"CREATE (x:T {n: 1})", "CREATE (y:T {n: 2})", "CREATE (x)-[:R {w: 1.5}]->(y)"},
       "RETURN x, y"},
      {{"MATCH (a:Person {name: 'Ann'}) SET a.age = 31", "SET a:Admin", "REMOVE a.age",
        "SET a += {city: 'Oslo', score: 7}"},
       "RETURN a"},
      {{"MATCH (b:Person {name: 'Bob'}) SET b = {name: 'Robert', nick: 'Rob'}", "REMOVE b:Person"},
       "RETURN b.nick"},
      {{"MERGE (p:Person {name: 'Eve'})",
        "MERGE (q:Person {name: 'Ann'}) ON MATCH SET q.seen = true", "MERGE (p)-[:KNOWS]->(q)"},
       "RETURN p.name, q.seen"},
      {{"MATCH (a:Person {name: 'Ann'}), (c:City {name: 'Oslo'}) "
        "MERGE (a)-[l:LIVES_IN]->(c) ON CREATE SET l.from = 2020"},
       "RETURN l.from"},
      {{"MATCH (:Person {name: 'Cy'})-[r:LIKES]->() DELETE r",
        "WITH count(*) AS gone MATCH (n:Person {name: 'Cy'}) DETACH DELETE n"},
       "RETURN count(*)"},
      {{"UNWIND range(1, 5) AS i CREATE (:Item {i: i})",
        "WITH count(*) AS made MATCH (n:Item) WHERE n.i % 2 = 0 SET n.even = true",
        "WITH count(*) AS set MATCH (n:Item {i: 3}) DELETE n"},
       "RETURN count(*)"},
      {{"MATCH (p:Person)-[:KNOWS]->(q) WITH p, count(q) AS friends "
        "SET p.friends = friends"},
       "RETURN p.name, p.friends ORDER BY p.name"},
  };
  return queries;
}

TEST(FaultInjection, EveryAllocationOfAnUpdatingQueryFailsCleanly) {
  const std::string out_of_memory = EngineError::execution(QueryError::out_of_memory()).text();
  for (const UpdatingQuery& query : representative_queries()) {
    SCOPED_TRACE(query.whole());
    const std::string text = query.whole();

    // The store after each prefix of steps, and the whole query's rows, without failures.
    std::vector<Facts> stages;
    for (std::size_t count = 0; count <= query.steps.size(); ++count) {
      GraphStorage storage = fixture_store();
      if (count > 0) {
        auto ran = execute_with_params(storage, query.prefix(count), {});
        ASSERT_TRUE(ran.has_value()) << ran.error().text();
      }
      stages.push_back(facts_of(storage));
    }
    std::string expected_rows;
    {
      GraphStorage storage = fixture_store();
      auto ran = execute_with_params(storage, text, {});
      ASSERT_TRUE(ran.has_value()) << ran.error().text();
      expected_rows = rows_text(*ran);
      ASSERT_EQ(facts_of(storage), stages.back());
    }

    std::size_t stage = 0;  // a later allocation never fails in an earlier step
    std::uint64_t failures = 0;
    for (std::uint64_t fail_at = 1;; ++fail_at) {
      GraphStorage storage = fixture_store();
      std::optional<std::expected<ExecutionResult, EngineError>> ran;
      bool failed = false;
      {
        FailingAllocations failing(fail_at);
        ran.emplace(execute_with_params(storage, text, {}));
        failed = failing.failed();
      }
      if (!failed) break;  // past the query's last allocation
      ++failures;
      SCOPED_TRACE("allocation " + std::to_string(fail_at));

      const Facts seen = facts_of(storage);
      if (ran->has_value()) {
        // A failure the code may absorb (a nothrow request with a fallback): nothing differs.
        EXPECT_EQ(rows_text(**ran), expected_rows);
        EXPECT_EQ(seen, stages.back());
      } else {
        EXPECT_EQ(ran->error().text(), out_of_memory);
        while (stage < query.steps.size() &&
               !lies_between(stages[stage], stages[stage + 1], seen)) {
          ++stage;
        }
        EXPECT_LT(stage, query.steps.size()) << "store after the failure:\n" << describe(seen);
      }
      auto checked = storage.check_invariants();
      ASSERT_TRUE(checked.has_value()) << checked.error();

      auto next = execute_with_params(storage, "CREATE (z:After {k: 1}) RETURN z.k", {});
      ASSERT_TRUE(next.has_value()) << next.error().text();
      EXPECT_EQ(rows_text(*next), "1|\n");
      checked = storage.check_invariants();
      ASSERT_TRUE(checked.has_value()) << checked.error();
      if (::testing::Test::HasFailure()) return;  // one failing allocation tells the story
    }
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace
}  // namespace tarn::testing
