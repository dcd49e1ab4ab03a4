// Parse time of typical queries from `script`: per query and per kilobyte of query text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/parser.h"

namespace {

std::string long_create() {
  std::string query = "CREATE ";
  for (int i = 0; i < 30; ++i) {
    if (i > 0) query += ", ";
    query += "(n" + std::to_string(i) + ":Person {name: 'person " + std::to_string(i) +
             "', age: " + std::to_string(20 + i) + ", tags: ['a', 'b']})";
  }
  return query;
}

const std::vector<std::string>& queries() {
  static const std::vector<std::string> kQueries = {
      // about 50 characters
      "MATCH (n:Person) WHERE n.age > 30 RETURN n.name",
      // about 200 characters
      "MATCH (a:Person {name: $name})-[:KNOWS*1..3]->(b:Person)\n"
      "WHERE b.age >= 18 AND NOT b.name STARTS WITH 'x' // adults only\n"
      "RETURN b.name AS name, count(*) AS paths\n"
      "ORDER BY paths DESC, name SKIP 5 LIMIT 10",
      // about 400 characters, updating
      "MERGE (p:Person {id: $id})\n"
      "ON CREATE SET p.created = timestamp(), p.name = $name\n"
      "ON MATCH SET p.seen = coalesce(p.seen, 0) + 1\n"
      "WITH p\n"
      "UNWIND $friends AS f\n"
      "MATCH (q:Person {id: f.id})\n"
      "MERGE (p)-[r:KNOWS]->(q)\n"
      "SET r.since = f.since, r.weight = CASE WHEN f.close THEN 1.0 ELSE 0.5 END\n"
      "RETURN p.id, collect(q.id) AS friends, size([x IN $friends WHERE x.close | x.id]) AS close",
      // about 2,000 characters
      long_create(),
  };
  return kQueries;
}

void BM_ParseQuery(benchmark::State& state) {
  const std::string& query = queries()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    auto tree = tarn::grammar::parse_rule(tarn::grammar::Rule::script, query);
    if (!tree) {
      state.SkipWithError("query failed to parse");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetLabel(std::to_string(query.size()) + " chars");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * query.size()));
}
BENCHMARK(BM_ParseQuery)->DenseRange(0, 3);

// The figures in plain units: the best of several timed rounds, so that load from other
// processes on the machine disturbs them less.
void print_summary() {
  std::printf("\n%8s %14s %12s\n", "chars", "us per query", "us per KB");
  for (const std::string& query : queries()) {
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
      constexpr int kRuns = 200;
      auto started = std::chrono::steady_clock::now();
      for (int i = 0; i < kRuns; ++i) {
        auto tree = tarn::grammar::parse_rule(tarn::grammar::Rule::script, query);
        benchmark::DoNotOptimize(tree);
      }
      std::chrono::duration<double, std::micro> elapsed =
          std::chrono::steady_clock::now() - started;
      best = std::min(best, elapsed.count() / kRuns);
    }
    std::printf("%8zu %14.1f %12.1f\n", query.size(), best,
                best * 1024.0 / static_cast<double>(query.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  return 0;
}
