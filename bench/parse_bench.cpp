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

// Parsing is measured in three ways, all through parse_rule with the script rule. BM_ParseQuery
// gives the library's figures for four fixed queries, print_summary times the same four by hand,
// and print_large_texts does so for generated texts of 100,000 bytes and up. The two hand-timed
// tables keep the fastest round and divide by the text size, so that short and long texts can be
// compared. Nothing is built or executed from the trees.
std::string long_create() {
  std::string query = "CREATE ";
  // Thirty node patterns joined by commas come to 1,815 characters. The last one is n29 with age
  // 49.
  for (int i = 0; i < 30; ++i) {
    if (i > 0) query += ", ";
    query += "(n" + std::to_string(i) + ":Person {name: 'person " + std::to_string(i) +
             "', age: " + std::to_string(20 + i) + ", tags: ['a', 'b']})";
  }
  return query;
}

// The list is built on first use and then kept, so callers may hold references into it.
// BM_ParseQuery picks entries by position, so a new entry also needs a wider DenseRange below.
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
  // The tree is destroyed at the end of each pass, so the time includes freeing it as well as
  // parsing.
  for (auto _ : state) {
    auto tree = tarn::grammar::parse_rule(tarn::grammar::Rule::script, query);
    if (!tree) {
      state.SkipWithError("query failed to parse");
      // The loop has to be left after SkipWithError, which does not end it by itself.
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetLabel(std::to_string(query.size()) + " chars");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * query.size()));
}
// Both ends are included, so this runs entries 0, 1, 2 and 3.
BENCHMARK(BM_ParseQuery)->DenseRange(0, 3);

// The figures in plain units: the best of several timed rounds, so that load from other
// processes on the machine disturbs them less.
void print_summary() {
  std::printf("\n%8s %14s %12s\n", "chars", "us per query", "us per KB");
  for (const std::string& query : queries()) {
    // Larger than any real timing, so the first round always replaces it.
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
      // A round times 200 parses together and divides, which keeps the clock's own cost and
      // resolution out of the figure.
      best = std::min(best, elapsed.count() / kRuns);
    }
    // As an example, 10 us for a query of 2,048 characters is 5 us per KB.
    std::printf("%8zu %14.1f %12.1f\n", query.size(), best,
                best * 1024.0 / static_cast<double>(query.size()));
  }
}

// Large texts, where the cost per kilobyte must stay flat as the text grows: one long string
// literal, and many small clauses (the shape of a generated bulk load).
std::string long_string_literal(std::size_t bytes) {
  // The text is 9 bytes longer than asked for: the keyword, the space and the two quotes.
  return "RETURN '" + std::string(bytes, 'a') + "'";
}

// The size is checked before each append, so the text passes the target by less than one group of
// clauses, plus the closing RETURN. The number in each name keeps the names distinct: the first
// group creates n0 and passes it on as m0.
std::string many_small_clauses(std::size_t bytes) {
  std::string query;
  for (int i = 0; query.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    query += "CREATE (n" + n + ":P {id: " + n + ", name: 'p" + n + "'}) WITH n" + n + " AS m" + n +
             " WHERE m" + n + ".id >= 0 ";
  }
  return query + "RETURN 1";
}

void print_large_texts() {
  // Pairs a row name with its generator, so that one loop can serve both shapes.
  struct Shape {
    const char* name;
    std::string (*make)(std::size_t);
  };
  const Shape shapes[] = {{"string literal", long_string_literal},
                          {"small clauses", many_small_clauses}};
  std::printf("\n%-16s %10s %12s %10s\n", "large text", "KB", "us per KB", "outcome");
  for (const Shape& shape : shapes) {
    for (std::size_t bytes :
         {std::size_t{100'000}, std::size_t{1'000'000}, std::size_t{10'000'000}}) {
      const std::string query = shape.make(bytes);
      double best = 1e300;
      bool parsed = false;
      for (int round = 0; round < 3; ++round) {
        auto started = std::chrono::steady_clock::now();
        auto tree = tarn::grammar::parse_rule(tarn::grammar::Rule::script, query);
        // The clock is read while the tree is still alive, so unlike the smaller timings this one
        // leaves out freeing it.
        std::chrono::duration<double, std::micro> elapsed =
            std::chrono::steady_clock::now() - started;
        parsed = tree.has_value();
        best = std::min(best, elapsed.count());
      }
      // Uses the real length of the text, not the requested one, which the generators overshoot.
      const double kilobytes = static_cast<double>(query.size()) / 1024.0;
      // A text that fails to parse still gets a row, and its time is then the time taken to reach
      // the error.
      std::printf("%-16s %10.0f %12.1f %10s\n", shape.name, kilobytes, best / kilobytes,
                  parsed ? "parsed" : "error");
    }
  }
}

}  // namespace

// Initialize removes the flags it knows from argv, and anything left over ends the program before
// a benchmark runs. The two tables follow the benchmarks whatever filter was given.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  print_large_texts();
  return 0;
}
