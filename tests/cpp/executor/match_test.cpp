// MATCH and OPTIONAL MATCH over node patterns, on a small store built directly.
#include <gtest/gtest.h>

#include "graph/types.h"
#include "harness.h"

namespace tarn::testing {
namespace {

// Nodes 1..4: (:Person {name: 'Ann', age: 40}), (:Person:Admin {name: 'Bob'}), (:Pet {name:
// 'Rex'}), and one without labels or properties.
class MatchTest : public ::testing::Test {
 protected:
  MatchTest() {
    add({"Person"}, {{"name", Value::string("Ann")}, {"age", Value::integer(40)}});
    add({"Person", "Admin"}, {{"name", Value::string("Bob")}});
    add({"Pet"}, {{"name", Value::string("Rex")}});
    add({}, {});
  }

  void add(std::vector<std::string> labels, std::vector<std::pair<std::string, Value>> properties) {
    PropertyMap map;
    for (auto& [key, value] : properties) map.set(key, value_to_property(std::move(value)));
    storage_.insert_node(labels, std::move(map));
  }

  Outcome run(std::string_view query, ParameterMap parameters = {}) {
    return run_query(storage_, query, std::move(parameters));
  }

  GraphStorage storage_;
};

TEST_F(MatchTest, NodePatternsJoinsAndOptional) {
  struct Case {
    std::string_view query;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"MATCH (n) RETURN count(*) AS c", {"c"}, {"c: 4"}},
      {"MATCH (n:Person) RETURN n",
       {"n"},
       {"n: (:Person {name: Ann, age: 40})", "n: (:Person:Admin {name: Bob})"}},
      {"MATCH (n:Person:Admin) RETURN n", {"n"}, {"n: (:Person:Admin {name: Bob})"}},
      {"MATCH (n:Missing) RETURN n", {"n"}, {}},
      {"MATCH (n {name: 'Rex'}) RETURN n", {"n"}, {"n: (:Pet {name: Rex})"}},
      // A null entry matches nodes that lack the key.
      {"MATCH (n:Person {age: null}) RETURN n", {"n"}, {"n: (:Person:Admin {name: Bob})"}},
      {"MATCH (a:Person), (b:Pet) RETURN count(*) AS c", {"c"}, {"c: 2"}},
      // Parts sharing a variable keep only agreeing pairs.
      {"MATCH (a:Person), (a:Admin) RETURN count(*) AS c", {"c"}, {"c: 1"}},
      {"MATCH (a:Missing), (b) RETURN count(*) AS c", {"c"}, {"c: 0"}},
      {"MATCH (n:Person) WHERE n:Admin RETURN n", {"n"}, {"n: (:Person:Admin {name: Bob})"}},
      // The hidden columns never show through *.
      {"MATCH (n:Pet) RETURN *", {"n"}, {"n: (:Pet {name: Rex})"}},
      {"MATCH p = (n:Pet) RETURN p", {"p"}, {"p: (:Pet {name: Rex})"}},
      // A bound variable restricts the match; bound to a non-node, it matches nothing.
      {"MATCH (a:Admin) MATCH (a:Person) RETURN count(*) AS c", {"c"}, {"c: 1"}},
      {"WITH 1 AS n MATCH (n) RETURN n", {"n"}, {}},
      {"OPTIONAL MATCH (n:Missing) RETURN n", {"n"}, {"n: null"}},
      {"OPTIONAL MATCH (n:Person) WHERE n:Pet RETURN n", {"n"}, {"n: null"}},
      // The part without matches is skipped: the rows are the other part's, `a` null in them
      // (after the columns the match made).
      {"OPTIONAL MATCH (a:Missing), (b:Pet) RETURN *",
       {"b", "a"},
       {"b: (:Pet {name: Rex}), a: null"}},
      {"UNWIND [] AS x OPTIONAL MATCH (n) RETURN n", {"n"}, {}},
      {"WITH 5 AS a OPTIONAL MATCH (a:Pet) RETURN a", {"a"}, {"a: 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Outcome outcome = run(c.query);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.columns, c.columns);
    EXPECT_EQ(outcome.rows, c.rows);
  }
}

TEST_F(MatchTest, ParameterPropertyMaps) {
  ParameterMap parameters;
  ValueMap wanted;
  wanted.insert_or_assign("name", Value::string("Ann"));
  parameters.emplace("props", Value::map(std::move(wanted)));
  parameters.emplace("notmap", Value::integer(1));
  Outcome by_map = run("MATCH (n $props) RETURN count(*) AS c", parameters);
  ASSERT_TRUE(by_map.ok) << by_map.error;
  EXPECT_EQ(by_map.rows, (std::vector<std::string>{"c: 1"}));
  // A missing parameter, or one that is not a map, imposes no condition.
  for (std::string_view query :
       {"MATCH (n $notmap) RETURN count(*) AS c", "MATCH (n $missing) RETURN count(*) AS c"}) {
    Outcome outcome = run(query, parameters);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.rows, (std::vector<std::string>{"c: 4"}));
  }
  Outcome failing = run("MATCH (n {name: nosuch()}) RETURN n");
  EXPECT_EQ(failing.error, "Unknown function: nosuch");
}

}  // namespace
}  // namespace tarn::testing
