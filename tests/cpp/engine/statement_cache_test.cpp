// The statement cache: what it keeps and evicts, and that a query run through it gives what the
// uncached engine entry gives, errors included, whatever the parameters of each run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/storage.h"
#include "lib/engine.h"
#include "lib/statement_cache.h"

namespace tarn::testing {
namespace {

std::shared_ptr<const ast::Statement> statement_of(std::string_view text) {
  GraphStorage storage;
  StatementCache cache(1, 4096);
  auto ran = execute_remembered(cache, storage, text, {});
  EXPECT_TRUE(ran.has_value()) << ran.error().text();
  return cache.find(text);
}

TEST(StatementCache, KeepsTheMostRecentlyUsedWithinItsBounds) {
  const auto one = statement_of("RETURN 1");
  ASSERT_NE(one, nullptr);
  StatementCache cache(2, 10);
  cache.remember("a", one);
  cache.remember("b", one);
  ASSERT_EQ(cache.find("a"), one);  // now more recent than "b"
  cache.remember("c", one);
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_EQ(cache.find("a"), one);
  EXPECT_EQ(cache.find("c"), one);
  cache.remember("longer than ten", one);
  EXPECT_EQ(cache.find("longer than ten"), nullptr);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find("A"), nullptr);  // texts are compared exactly
}

// The rows, the columns and the counters of one run, or its error text.
std::string outcome_text(const std::expected<ExecutionResult, EngineError>& ran) {
  if (!ran) return "error: " + ran.error().text();
  std::string text;
  for (const std::string& column : ran->columns) text += column + ",";
  text += "\n";
  for (const Row& row : ran->rows) {
    for (const Value& value : row.values) text += format_value(value) + "|";
    text += "\n";
  }
  const QueryStatistics& s = ran->statistics;
  text += "created " + std::to_string(s.nodes_created) + "/" +
          std::to_string(s.relationships_created) + " deleted " + std::to_string(s.nodes_deleted) +
          "/" + std::to_string(s.relationships_deleted) + " set " +
          std::to_string(s.properties_set);
  return text;
}

struct ReuseCase {
  std::string query;
  std::vector<ParameterMap> runs;  // one run per parameter map, in order, on one store
  bool remembered;                 // whether a successful build leaves it in the cache
};

TEST(StatementCache, RunsGiveWhatTheUncachedEntryGives) {
  const std::vector<ReuseCase> cases = {
      {"CREATE (n:P {v: $v}) RETURN n.v AS v",
       {{{"v", Value::integer(1)}}, {{"v", Value::string("two")}}, {}},
       true},
      {"MATCH (n:P) WHERE n.v = $v SET n.w = $v + 1 RETURN count(*) AS c",
       {{{"v", Value::integer(1)}}, {{"v", Value::string("two")}}, {{"v", Value::integer(1)}}},
       true},
      {"UNWIND $xs AS x RETURN 10 / x AS q", {{{"xs", Value::integer(1)}}, {}}, true},
      {"MATCH (n:P) DETACH DELETE n", {{}, {}}, true},
      {"RETURN 1 +", {{}, {}}, false},                         // parse error
      {"RETURN 1; RETURN 2", {{}, {}}, false},                 // more than one statement
      {"RETURN 9223372036854775808 AS big", {{}, {}}, false},  // build error
      {"MATCH (n) RETURN m", {{}, {}}, true},                  // fails when run
  };
  for (const ReuseCase& c : cases) {
    SCOPED_TRACE(c.query);
    GraphStorage plain_store;
    GraphStorage cached_store;
    StatementCache cache(8, 4096);
    for (const ParameterMap& parameters : c.runs) {
      const std::string expected =
          outcome_text(execute_with_params(plain_store, c.query, parameters));
      EXPECT_EQ(outcome_text(execute_remembered(cache, cached_store, c.query, parameters)),
                expected);
    }
    EXPECT_EQ(cache.find(c.query) != nullptr, c.remembered);
  }
}

}  // namespace
}  // namespace tarn::testing
