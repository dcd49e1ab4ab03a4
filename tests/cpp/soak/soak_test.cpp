// A long run of generated reads and writes against one store: the resident memory must stay
// flat once the store has reached its working size, every query must succeed, and the store
// must agree with itself at the end. TARN_SOAK_QUERIES sets the length (`make soak` runs a
// million).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "graph/storage.h"
#include "lib/engine.h"

namespace tarn::testing {
namespace {

// The sanitizer build runs many times slower and keeps freed memory quarantined, so there the
// run is shorter and resident memory says nothing about leaks (its leak checker does).
#ifdef TARN_SANITIZE
constexpr std::uint64_t kDefaultQueries = 5'000;
constexpr bool kResidentMemoryTells = false;
#else
constexpr std::uint64_t kDefaultQueries = 100'000;
constexpr bool kResidentMemoryTells = true;
#endif
// Keys of the nodes the queries find, merge and delete: bounds the store's working size.
constexpr int kKeys = 1'000;

std::uint64_t queries_to_run() {
  const char* text = std::getenv("TARN_SOAK_QUERIES");
  if (text == nullptr || *text == '\0') return kDefaultQueries;
  return std::strtoull(text, nullptr, 10);
}

std::uint64_t resident_bytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long long total = 0;
  unsigned long long resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &total, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// One query of a fixed mix: node and relationship writes over a bounded key space, and reads
// that match relationship patterns, filter, sort and aggregate.
class QueryGenerator {
 public:
  std::string next() {
    const int a = key();
    const int b = key();
    switch (pick(16)) {
      case 0:
      case 1:
        return "MERGE (n:S {k: " + num(a) + "}) ON CREATE SET n.c = 1 ON MATCH SET n.c = n.c + 1";
      case 2:
        return "MATCH (x:S {k: " + num(a) + "}), (y:S {k: " + num(b) +
               "}) MERGE (x)-[r:L]->(y) ON CREATE SET r.w = " + num(pick(100));
      case 3:
        return "MATCH (n:S {k: " + num(a) + "}) SET n.v = 'value " + num(b) + "', n:Tag";
      case 4:
        return "MATCH (n:S {k: " + num(a) + "}) REMOVE n:Tag, n.v";
      case 5:
        return "MATCH (n:S {k: " + num(a) + "}) DETACH DELETE n";
      case 6:
        return "MATCH (:S {k: " + num(a) + "})-[r:L]->() DELETE r";
      case 7:
        return "CREATE (t:Tmp {k: " + num(a) + ", tags: ['a', 'b'], f: " + num(b) + ".5})";
      case 8:
        return pick(10) == 0 ? "MATCH (t:Tmp) DETACH DELETE t"
                             : "MATCH (t:Tmp {k: " + num(a) + "}) SET t += {seen: true}";
      case 9:
        return "MATCH (x:S {k: " + num(a) + "})-[:L]->(y)-[:L]->(z) RETURN count(z) AS c";
      case 10:
        return "MATCH (n:S) WHERE n.k < " + num(a) +
               " RETURN count(n) AS c, sum(n.k) AS s, size(collect(n.k)) AS listed";
      case 11:
        return "MATCH (n:Tag) RETURN n.k, n.v ORDER BY n.k DESC LIMIT 5";
      case 12:
        return "MATCH (x:S)-[r:L]->(y:S) WHERE x.k = " + num(a) +
               " RETURN y.k AS k, r.w AS w ORDER BY k";
      case 13:
        return "MATCH (n:S {k: " + num(a) +
               "}) OPTIONAL MATCH (n)<-[:L]-(m) "
               "RETURN n.c AS c, count(m) AS in_degree";
      case 14:
        return "UNWIND range(1, " + num(1 + pick(20)) +
               ") AS i WITH i % 3 AS g, i RETURN g, count(*) AS c, avg(i) AS mean ORDER BY g";
      default:
        return "MATCH (t:Tmp) WITH t.k % 7 AS g, count(*) AS c RETURN g, c ORDER BY g LIMIT 3";
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int key() { return pick(kKeys); }
  static std::string num(int n) { return std::to_string(n); }

  std::mt19937_64 random_{20261215};
};

TEST(Soak, GeneratedQueriesKeepMemoryFlatAndTheStoreSound) {
  const std::uint64_t total = queries_to_run();
  const std::uint64_t warm_up = total / 5;
  GraphStorage storage;
  QueryGenerator generator;
  std::uint64_t rss_after_warm_up = 0;
  std::uint64_t rss_peak = 0;
  const auto started = std::chrono::steady_clock::now();
  for (std::uint64_t i = 0; i < total; ++i) {
    const std::string query = generator.next();
    auto ran = execute_with_params(storage, query, {});
    ASSERT_TRUE(ran.has_value()) << "query " << i << ": " << query << "\n" << ran.error().text();
    if (i + 1 == warm_up) rss_after_warm_up = resident_bytes();
    if (i >= warm_up && i % 1'000 == 0) rss_peak = std::max(rss_peak, resident_bytes());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::uint64_t rss_end = resident_bytes();
  rss_peak = std::max(rss_peak, rss_end);
  std::printf(
      "soak: %llu queries in %.1f s (%.1f us each); RSS after warm-up %.1f MB, peak %.1f "
      "MB, end %.1f MB; %llu nodes, %llu relationships\n",
      static_cast<unsigned long long>(total), seconds, seconds * 1e6 / total,
      rss_after_warm_up / 1e6, rss_peak / 1e6, rss_end / 1e6,
      static_cast<unsigned long long>(storage.node_count()),
      static_cast<unsigned long long>(storage.relationship_count()));

  auto checked = storage.check_invariants();
  ASSERT_TRUE(checked.has_value()) << checked.error();
  // The store's working size is bounded by the key space; what may still grow is the map from
  // ids (never reused) to slots, a few bytes per node ever made, and allocator slack.
  if (kResidentMemoryTells) {
    EXPECT_LE(rss_peak, rss_after_warm_up + rss_after_warm_up / 10 + (8u << 20));
  }
}

}  // namespace
}  // namespace tarn::testing
