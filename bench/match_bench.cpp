// Pattern matching and the updating clauses on a generated social graph: N persons with
// id, age and name, each knowing about ten others picked at random (seeded, so every run sees
// the same graph). Each query runs a number of times with fresh random parameters, and the
// median of its execution times is printed; parsing and building happen once, outside.
//
//   build/bench/match_bench            N = 10,000 and 100,000
//   build/bench/match_bench 10000      one size
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ast/builder.h"
#include "executor/functions/registry.h"
#include "executor/runtime/executor.h"
#include "grammar/parser.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// main builds one shared graph for each size and takes every entry of queries() through median_ms,
// which returns one figure for the table printed at the end. Reading queries share that graph,
// writing ones get a graph of their own, and an entry marked fresh_graph gets a new one for each
// run. The random generators start from fixed seeds, so graph and parameters repeat from one
// execution to the next. A failed parse, build or insert aborts and a failed statement exits with
// 1, so the table appears only when every run succeeded.
constexpr int kKnowsPerPerson = 10;

// Persons go in first, because a relationship needs the ids of both its ends. There must be at
// least one person, since ends are drawn from 0 to persons - 1. With 10,000 persons this makes
// 100,000 relationships.
void build_social_graph(GraphStorage& storage, std::int64_t persons) {
  std::mt19937_64 random(42);
  const std::vector<std::string> labels{"Person"};
  std::vector<NodeId> ids;
  ids.reserve(static_cast<std::size_t>(persons));
  for (std::int64_t i = 0; i < persons; ++i) {
    PropertyMap properties;
    properties.set("id", value_to_property(Value::integer(i)));
    // Ages cycle through 18 to 77: i = 59 gives 77 and i = 60 gives 18 again. The $age parameter
    // is drawn from the same range, so at 10,000 persons each draw has 166 or 167 matches.
    properties.set("age", value_to_property(Value::integer(18 + i % 60)));
    properties.set("name", value_to_property(Value::string("p" + std::to_string(i))));
    ids.push_back(storage.insert_node(labels, std::move(properties)));
  }
  std::uniform_int_distribution<std::int64_t> pick(0, persons - 1);
  for (std::int64_t i = 0; i < persons; ++i) {
    for (int k = 0; k < kKnowsPerPerson; ++k) {
      // A pick may repeat or fall on the person itself, so a person can have fewer than ten
      // distinct neighbours.
      auto made = storage.insert_relationship(ids[static_cast<std::size_t>(i)],
                                              ids[static_cast<std::size_t>(pick(random))], "KNOWS",
                                              PropertyMap{});
      if (!made) std::abort();
    }
  }
}

// One row of the printed table. runs must be at least 1, because median_ms indexes into the
// measured times, and an odd number gives a true middle value.
struct Query {
  const char* label;
  const char* text;
  int runs;
  // The parameters of one run.
  std::function<ParameterMap(std::mt19937_64&, std::int64_t persons)> parameters;
  // Whether each run needs a freshly built graph (the query changes it).
  bool fresh_graph = false;
};

ParameterMap one_person(std::mt19937_64& random, std::int64_t persons) {
  ParameterMap parameters;
  parameters.emplace(
      "id", Value::integer(std::uniform_int_distribution<std::int64_t>(0, persons - 1)(random)));
  return parameters;
}

// Only the first statement of the text is run. The generator restarts from 7 on each call, so a
// query draws the same parameters whichever other queries are kept.
double median_ms(const Query& query, std::int64_t persons, GraphStorage& shared,
                 const FunctionRegistry& functions) {
  auto tree = grammar::parse_rule(grammar::Rule::script, query.text);
  if (!tree) std::abort();
  auto statements = ast::build_statements(*tree);
  if (!statements) std::abort();
  std::mt19937_64 random(7);
  std::vector<double> times;
  for (int run = 0; run < query.runs; ++run) {
    // Declared inside the loop, so each run starts with an empty store, which stays empty unless
    // the query asks for a graph. Building it and drawing the parameters come before the clock
    // starts, and the result and the store are freed after it stops.
    GraphStorage fresh;
    if (query.fresh_graph) build_social_graph(fresh, persons);
    GraphStorage& storage = query.fresh_graph ? fresh : shared;
    QueryExecutor executor{storage, functions, query.parameters(random, persons)};
    const auto start = std::chrono::steady_clock::now();
    auto result = execute_statement(executor, statements->front());
    const auto stop = std::chrono::steady_clock::now();
    if (!result) {
      std::fprintf(stderr, "%s: %s\n", query.label, result.error().text().c_str());
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 21 runs this is index 10, with ten times on either side of it.
  return times[times.size() / 2];
}

std::vector<Query> queries() {
  auto none = [](std::mt19937_64&, std::int64_t) { return ParameterMap{}; };
  auto age = [](std::mt19937_64& random, std::int64_t) {
    ParameterMap parameters;
    parameters.emplace("age", Value::integer(std::uniform_int_distribution<int>(18, 77)(random)));
    return parameters;
  };
  auto pair = [](std::mt19937_64& random, std::int64_t persons) {
    std::uniform_int_distribution<std::int64_t> pick(0, persons - 1);
    ParameterMap parameters;
    parameters.emplace("a", Value::integer(pick(random)));
    parameters.emplace("b", Value::integer(pick(random)));
    return parameters;
  };
  // The row count is captured by value, because the inner function is called long after bulk has
  // returned.
  auto bulk = [](std::int64_t rows) {
    return [rows](std::mt19937_64&, std::int64_t) {
      ParameterMap parameters;
      parameters.emplace("n", Value::integer(rows));
      return parameters;
    };
  };
  // A label that starts with spaces extends the lookup by id above it. The MERGE entry has n =
  // 2,000, so i % 1000 yields each of 0 to 999 twice. DETACH DELETE sets fresh_graph because its
  // first run leaves no persons for the next one.
  return {
      {"label scan + property filter, count(*)",
       "MATCH (p:Person {age: $age}) RETURN count(*) AS c", 21, age},
      {"count(p) over a label", "MATCH (p:Person) RETURN count(p) AS c", 21, none},
      {"find one node by id", "MATCH (p:Person {id: $id}) RETURN p.id AS id", 101, one_person},
      {"  + one-hop neighbour list", "MATCH (p:Person {id: $id})-[:KNOWS]->(f) RETURN f.id AS id",
       101, one_person},
      {"  + two-hop distinct count",
       "MATCH (p:Person {id: $id})-[:KNOWS]->()-[:KNOWS]->(f) RETURN count(DISTINCT f) AS c", 101,
       one_person},
      {"  + *1..3 count", "MATCH (p:Person {id: $id})-[:KNOWS*1..3]->(f) RETURN count(*) AS c", 11,
       one_person},
      {"one-hop count over all persons", "MATCH (p:Person)-[:KNOWS]->(f) RETURN count(*) AS c", 5,
       none},
      {"shortest path, random pair",
       "MATCH (a:Person {id: $a}), (b:Person {id: $b}) "
       "MATCH p = shortestPath((a)-[*]->(b)) RETURN length(p) AS l",
       11, pair},
      {"bulk CREATE 10,000 nodes", "UNWIND range(1, $n) AS i CREATE (:Bulk {i: i})", 5,
       bulk(10'000)},
      {"bulk CREATE 10,000 relationships",
       "MATCH (a:Person) WHERE a.id < $n CREATE (a)-[:LIKES]->(:Thing {i: a.id})", 5, bulk(10'000)},
      {"bulk MERGE 2,000 nodes (twice each)", "UNWIND range(1, $n) AS i MERGE (:M {i: i % 1000})",
       5, bulk(2'000)},
      {"bulk SET on every person", "MATCH (p:Person) SET p.score = p.age * 2", 5, none},
      {"bulk DETACH DELETE of every person", "MATCH (p:Person) DETACH DELETE p", 3, none, true},
  };
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  using namespace tarn;
  std::vector<std::int64_t> sizes{10'000, 100'000};
  if (argc > 1) sizes = {std::atoll(argv[1])};
  const FunctionRegistry functions = build_function_registry();
  std::vector<Query> all = queries();
  // MATCH_BENCH_ONLY=<text> keeps the queries whose label contains the text (for profiling).
  if (const char* only = std::getenv("MATCH_BENCH_ONLY")) {
    // For example, "bulk" keeps the last five entries.
    std::erase_if(
        all, [&](const Query& q) { return std::string(q.label).find(only) == std::string::npos; });
  }
  // Sized after the filter, so that index q means the same query here and in all.
  std::vector<std::vector<double>> medians(all.size());
  for (std::int64_t persons : sizes) {
    GraphStorage storage;
    build_social_graph(storage, persons);
    for (std::size_t q = 0; q < all.size(); ++q) {
      // Queries that write get a graph of their own, so the shared one stays as built.
      const bool writes =
          all[q].fresh_graph || std::string(all[q].text).find("RETURN") == std::string::npos;
      Query query = all[q];
      // The runs of such a query share this one graph, so what one run adds is there for the next.
      // A query that both writes and returns must set fresh_graph, since the search for RETURN
      // would otherwise class it as reading and let it change the shared graph.
      if (writes && !query.fresh_graph) {
        GraphStorage own;
        build_social_graph(own, persons);
        medians[q].push_back(median_ms(query, persons, own, functions));
      } else {
        medians[q].push_back(median_ms(query, persons, storage, functions));
      }
    }
  }
  std::printf("%-44s", "median ms");
  for (std::int64_t persons : sizes) std::printf("  %12lld", static_cast<long long>(persons));
  std::printf("\n");
  for (std::size_t q = 0; q < all.size(); ++q) {
    std::printf("%-44s", all[q].label);
    // The values were added in the order of sizes, so they line up with the header columns.
    for (double ms : medians[q]) std::printf("  %12.3f", ms);
    std::printf("\n");
  }
  return 0;
}
