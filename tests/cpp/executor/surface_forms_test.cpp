// The road a read takes does not depend on how it is written: brackets, a parameter in place
// of a literal, a negated constant and a WITH that only passes variables on reach the same
// loops as the plain form. Each road is asked directly whether it answers, so a form that
// falls back to the clause-by-clause run fails here even though its rows would be right.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ast/builder.h"
#include "ast/debug_text.h"
#include "ast/statement.h"
#include "executor/clauses/procedures.h"
#include "executor/functions/registry.h"
#include "executor/match/counted_match.h"
#include "executor/match/one_hop_count.h"
#include "executor/plan/plan_text.h"
#include "executor/plan/with_pipeline.h"
#include "executor/runtime/runtime.h"
#include "grammar/parser.h"
#include "graph/storage.h"
#include "harness.h"

namespace tarn {
namespace {

ast::Statement parsed(std::string_view text) {
  auto tree = grammar::parse_rule(grammar::Rule::script, text);
  EXPECT_TRUE(tree.has_value()) << text;
  auto statements = ast::build_statements(*tree);
  EXPECT_TRUE(statements.has_value()) << text;
  return std::move(statements->front());
}

const ast::SingleQuery& single_query(const ast::Statement& statement) {
  return statement.query()->parts.front();
}

class SurfaceForms : public ::testing::Test {
 protected:
  SurfaceForms() {
    const testing::Outcome created = testing::run_query(
        storage_,
        "UNWIND range(1, 40) AS i CREATE (p:Person {id: i, age: 18 + i % 50, name: 'n' + i})"
        " WITH collect(p) AS people UNWIND range(0, 38) AS j"
        " WITH j, people[j] AS a, people[j + 1] AS b CREATE (a)-[:KNOWS {since: 1990 + j}]->(b)");
    EXPECT_TRUE(created.ok) << created.error;
    parameters_.emplace("lo", Value::integer(30));
    parameters_.emplace("hi", Value::integer(40));
    parameters_.emplace("m", Value::integer(10));
    parameters_.emplace("y", Value::integer(2000));
    parameters_.emplace("neg", Value::integer(-5));
    parameters_.emplace("one", Value::integer(1));
  }

  GraphStorage storage_;
  const FunctionRegistry functions_ = build_function_registry();
  const ProcedureRegistry procedures_;
  ParameterMap parameters_;
};

enum class Road { ColumnAggregate, ColumnTopK, OneHopCount };

struct RoadCase {
  std::string_view query;
  Road road;
};

constexpr RoadCase kRoadCases[] = {
    {"MATCH (p:Person) WHERE p.age >= $lo AND p.age <= $hi "
     "RETURN p.id AS id ORDER BY id LIMIT 3",
     Road::ColumnTopK},
    {"MATCH (p:Person) WHERE (p.age >= $lo) AND ((p.age <= $hi)) "
     "RETURN (p.id) AS id ORDER BY (id) DESC LIMIT 3",
     Road::ColumnTopK},
    {"MATCH (p:Person) WHERE p.age > -5 AND (p).age <= $hi RETURN p.id AS id "
     "ORDER BY p.age LIMIT 3",
     Road::ColumnTopK},
    {"MATCH (p:Person) RETURN (p.name) AS name, ((p.id)) AS id ORDER BY name, id LIMIT 10",
     Road::ColumnTopK},
    {"MATCH (p:Person) RETURN p.id % $m AS g, count(*) AS n ORDER BY g", Road::ColumnAggregate},
    {"MATCH (p:Person) WHERE (p.age > $neg) "
     "RETURN (p.id % 10) AS g, (count(*)) AS n, avg((p.age)) AS a, sum(p.age * $m) AS s",
     Road::ColumnAggregate},
    {"MATCH (p:Person) WITH p RETURN substring((p.name), 0, $one) AS i, count(*) AS n",
     Road::ColumnAggregate},
    {"MATCH (p:Person) WITH p.name AS name, count(*) AS n RETURN name, n ORDER BY name",
     Road::ColumnAggregate},
    {"MATCH (p:Person) WHERE p.age > $lo RETURN DISTINCT (p.name) AS name ORDER BY (name)",
     Road::ColumnAggregate},
    {"MATCH (p:Person) RETURN (count(DISTINCT (p.name))) AS n, toString(p.age % $m) AS k",
     Road::ColumnAggregate},
    {"MATCH (:Person)-[r:KNOWS]->(:Person) WHERE (r.since >= $y) RETURN count(*) AS n",
     Road::OneHopCount},
    {"MATCH (:Person)-[r:KNOWS]->(:Person) WHERE -$neg < r.since RETURN count(*) AS n",
     Road::OneHopCount},
    {"MATCH (:Person)-[r:KNOWS]->(:Person) WHERE r.since >= $y OR (r.since < 1995) "
     "RETURN count(*) AS n",
     Road::OneHopCount},
    {"MATCH (:Person)-[r:KNOWS]->(:Person) WHERE NOT (r.since < $y AND r.since >= 1995) XOR "
     "r.weight = 1 RETURN count(*) AS n",
     Road::OneHopCount},
    // Folded into the MATCH first.
    {"MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p.name AS name ORDER BY p.age LIMIT 10",
     Road::ColumnTopK},
    {"MATCH (p:Person) WITH * WHERE p.age > $lo RETURN p.id % 3 AS g, count(*) AS n",
     Road::ColumnAggregate},
};

TEST_F(SurfaceForms, EveryFormTakesTheRoadOfThePlainForm) {
  for (const RoadCase& c : kRoadCases) {
    SCOPED_TRACE(c.query);
    const ast::Statement statement = parsed(c.query);
    const std::optional<ast::SingleQuery> folded = fold_pass_through_with(single_query(statement));
    const ast::SingleQuery& query = folded ? *folded : single_query(statement);
    // A WITH that groups stays; the rest fold into the plain MATCH ... RETURN.
    if (c.road != Road::ColumnAggregate) {
      ASSERT_EQ(query.clauses.size(), 2u);
    }
    const auto& match = query.clauses[0].get<ast::ClauseKind::Match>();
    StatementRuntime runtime(storage_, functions_, procedures_, parameters_, RuntimeServices{});
    bool answered = false;
    switch (c.road) {
      case Road::ColumnAggregate:
        answered = plan_debug_text(runtime, *statement.query()).find("column-aggregate") !=
                   std::string::npos;
        break;
      case Road::ColumnTopK:
        // The stream passes over nodes on their keys' columns, which no rows show: the plan does.
        answered =
            plan_debug_text(runtime, *statement.query()).find("column-top-k") != std::string::npos;
        break;
      case Road::OneHopCount:
        answered = count_one_hop(runtime, match).has_value();
        break;
    }
    EXPECT_TRUE(answered);
  }
}

// A folded query is the query written without its WITH; one that must not fold stays as it is.
struct FoldCase {
  std::string_view query;
  std::string_view folded;  // empty: not folded
};

constexpr FoldCase kFoldCases[] = {
    {"MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p.name ORDER BY p.age LIMIT 10",
     "MATCH (p:Person) WHERE p.age > 30 RETURN p.name ORDER BY p.age LIMIT 10"},
    {"MATCH (a)-[r:KNOWS]->(b) WITH b, a AS a RETURN a.id AS x, count(*) AS n ORDER BY x",
     "MATCH (a)-[r:KNOWS]->(b) RETURN a.id AS x, count(*) AS n ORDER BY x"},
    {"MATCH (p:Person) WHERE p.age > 3 WITH p RETURN p.name AS name ORDER BY name",
     "MATCH (p:Person) WHERE p.age > 3 RETURN p.name AS name ORDER BY name"},
    {"MATCH (p:Person) WITH * WHERE p:Person RETURN toUpper(p.name) AS n, p.id IN [1, 2] AS i",
     "MATCH (p:Person) WHERE p:Person RETURN toUpper(p.name) AS n, p.id IN [1, 2] AS i"},
    // A rename, DISTINCT, ORDER BY, SKIP, LIMIT or computed item changes what the RETURN sees.
    {"MATCH (p:Person) WITH p AS q RETURN q.name", ""},
    {"MATCH (p:Person) WITH DISTINCT p RETURN p.name", ""},
    {"MATCH (p:Person) WITH p ORDER BY p.age RETURN p.name", ""},
    {"MATCH (p:Person) WITH p LIMIT 3 RETURN p.name", ""},
    {"MATCH (p:Person) WITH p, p.age AS age RETURN age", ""},
    {"MATCH (p:Person) WITH p, p RETURN p.name", ""},
    // A dropped variable is an error after the WITH, and `*` lists what the WITH kept.
    {"MATCH (p:Person)-[r]->(q) WITH p RETURN q.name", ""},
    {"MATCH (p:Person)-[r]->(q) WITH p RETURN *", ""},
    {"MATCH (p:Person)-[r]->(q) WITH p RETURN p.name AS q ORDER BY q", ""},
    // The reference tests the WITH's WHERE after the MATCH's on every row.
    {"MATCH (p:Person) WHERE p.age > 3 WITH p WHERE p.id > 2 RETURN p.name", ""},
    // The scope holds the WITH's first row there and the MATCH's here.
    {"MATCH (p:Person) WITH p RETURN p.name LIMIT p.id", ""},
    {"MATCH (p:Person) WITH p WHERE p.id > 50 RETURN count(*) AS n ORDER BY p.id", ""},
    // What the subquery or comprehension reads is not looked at.
    {"MATCH (p:Person) WITH p RETURN [x IN [1] | q] AS l", ""},
    {"OPTIONAL MATCH (p:Person) WITH p RETURN p.name", ""},
    // Before a later WITH, which then stands after the MATCH; not where that WITH reads a
    // variable the first one dropped.
    {"MATCH (p:Person) WITH p WITH p RETURN p.name", "MATCH (p:Person) WITH p RETURN p.name"},
    {"MATCH (p:Person)-[r]->(q) WITH p WITH p WHERE q.age > 3 RETURN p.name", ""},
    {"MATCH (p:Person)-[r]->(q) WITH p WITH p, q RETURN p.name", ""},
    {"MATCH (p:Person) WITH q RETURN 1 AS one", ""},
};

TEST(WithFolding, FoldsOnlyWhatPassesVariablesOn) {
  for (const FoldCase& c : kFoldCases) {
    SCOPED_TRACE(c.query);
    const ast::Statement statement = parsed(c.query);
    const std::optional<ast::SingleQuery> folded = fold_pass_through_with(single_query(statement));
    if (c.folded.empty()) {
      EXPECT_FALSE(folded.has_value());
      continue;
    }
    ASSERT_TRUE(folded.has_value());
    const ast::Statement expected = parsed(c.folded);
    const ast::SingleQuery& plain = single_query(expected);
    ASSERT_EQ(folded->clauses.size(), plain.clauses.size());
    for (std::size_t i = 0; i < plain.clauses.size(); ++i) {
      EXPECT_EQ(ast::debug_text(folded->clauses[i]), ast::debug_text(plain.clauses[i]));
    }
  }
}

// The RETURN's sort, SKIP and LIMIT move into the grouping WITH only where nothing they skip
// could have failed.
struct PushCase {
  std::string_view query;
  bool pushed;
};

constexpr PushCase kPushCases[] = {
    {"MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c "
     "RETURN f.id AS id, c AS followers ORDER BY followers DESC, id LIMIT 10",
     true},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN f AS n, c ORDER BY n.name, 1 SKIP $m",
     true},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f.name AS name, count(*) AS c RETURN name, c ORDER BY c", true},
    // An item that may fail, a property of what is not a node, or an expression.
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN c.x AS x ORDER BY c LIMIT 1", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f.name AS n, count(*) AS c RETURN n, c ORDER BY n.x", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN c + 1 AS d ORDER BY d LIMIT 1", false},
    {"MATCH (f)<-[r:KNOWS]-(a) WITH r, count(*) AS c RETURN r.since AS s ORDER BY s", false},
    // A window that may fail, a WITH that filters or pages, a RETURN that groups or is DISTINCT.
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN c ORDER BY c LIMIT $neg", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN c ORDER BY c LIMIT c", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c WHERE c > 1 RETURN c ORDER BY c", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c LIMIT 3 RETURN c ORDER BY c", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN DISTINCT c ORDER BY c", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN count(*) AS n ORDER BY n", false},
    {"MATCH (f)<-[:KNOWS]-(a) WITH f, count(*) AS c RETURN f.id AS id LIMIT 3", false},
};

TEST_F(SurfaceForms, ReturnWindowMovesIntoTheGroupingWithOnlyWhereNothingSkippedCanFail) {
  const StatementRuntime runtime(storage_, functions_, procedures_, parameters_, RuntimeServices{});
  for (const PushCase& c : kPushCases) {
    SCOPED_TRACE(c.query);
    const ast::Statement statement = parsed(c.query);
    EXPECT_EQ(push_return_window_into_with(runtime, single_query(statement)).has_value(), c.pushed);
  }
}

}  // namespace
}  // namespace tarn
