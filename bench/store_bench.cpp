// Store throughput and footprint: builds 1,000,000 nodes and 10,000,000 relationships, then
// expands every node's outgoing and incoming neighbours, scans a label and runs 1,000 shortest
// paths. Memory per record is read from the resident set size, so it includes every index and
// side table.
// Run by hand: build-dir/bench/store_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "graph/storage.h"

namespace {

// BM_Build fills one graph and leaves it in store(), where the other benchmarks only read it. The
// library runs benchmarks in the order they are registered, so BM_Build has to stay first and any
// filter has to keep it, because the others dereference store() at once. Memory and insert rates
// are worked out by hand inside BM_Build. The others total their work over all iterations and let
// the library divide it by the measured time.
constexpr std::uint64_t kNodes = 1'000'000;
constexpr std::uint64_t kRelationships = 10'000'000;
constexpr int kShortestPaths = 1'000;

// Reads the second field of statm, the resident pages, and multiplies it by the page size: 2,560
// pages of 4,096 bytes are 10,485,760 bytes. The first field is read only to get past it. Returns
// 0 if the file cannot be opened or parsed.
double resident_bytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  int read = std::fscanf(file, "%lu %lu", &size, &resident);
  std::fclose(file);
  return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// Returns a reference to the pointer itself, so BM_Build can replace the graph. It is null until
// then, and the last graph lives until the program exits.
std::unique_ptr<tarn::GraphStorage>& store() {
  static std::unique_ptr<tarn::GraphStorage> instance;
  return instance;
}

// Every node gets one of four labels; relationships join uniformly random nodes and take one of
// three types, without properties (the common bulk-loaded shape).
void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    // Any earlier graph is released before the first memory reading, so that its pages are not
    // counted in the baseline.
    store().reset();
    const double before = resident_bytes();
    auto graph = std::make_unique<tarn::GraphStorage>();
    const std::string labels[] = {"Person", "Company", "City", "Thing"};
    auto node_start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < kNodes; ++i) {
      // Labels rotate with i, so each of the four gets 250,000 nodes.
      graph->insert_node(std::span<const std::string>(&labels[i % 4], 1), tarn::PropertyMap{});
    }
    auto node_end = std::chrono::steady_clock::now();
    const double after_nodes = resident_bytes();

    std::mt19937_64 rng(42);
    // Ends are drawn as plain numbers from 1 to kNodes, which relies on a new store numbering its
    // nodes from 1 without gaps. The expansion loops and the path search rely on the same.
    std::uniform_int_distribution<std::uint64_t> pick(1, kNodes);
    const std::string types[] = {"KNOWS", "WORKS_AT", "LIVES_IN"};
    auto rel_start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < kRelationships; ++i) {
      auto created =
          graph->insert_relationship(pick(rng), pick(rng), types[i % 3], tarn::PropertyMap{});
      benchmark::DoNotOptimize(created);
    }
    auto rel_end = std::chrono::steady_clock::now();
    const double after_relationships = resident_bytes();

    auto seconds = [](auto from, auto to) {
      return std::chrono::duration<double>(to - from).count();
    };
    // Each figure is the growth between two readings divided by the records added in between, so a
    // growth of 200,000,000 bytes over the nodes would show as 200 per node.
    state.counters["bytes_per_node"] = (after_nodes - before) / kNodes;
    state.counters["bytes_per_relationship"] = (after_relationships - after_nodes) / kRelationships;
    state.counters["node_inserts_per_s"] = kNodes / seconds(node_start, node_end);
    state.counters["relationship_inserts_per_s"] = kRelationships / seconds(rel_start, rel_end);
    // Handed over only after the last reading, and moved, so the graph is never copied.
    store() = std::move(graph);
  }
}
// A single iteration, since a second would rebuild everything and could reuse memory already held
// by the process, which would distort the growth figures.
BENCHMARK(BM_Build)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ExpandAll(benchmark::State& state) {
  const tarn::GraphStorage& graph = *store();
  // Counted across all iterations, because the rate divides by their combined time. The checksum
  // starts again on each pass and exists so that the compiler cannot drop the reads of the
  // neighbours.
  std::uint64_t expanded = 0;
  for (auto _ : state) {
    std::uint64_t checksum = 0;
    for (tarn::NodeId id = 1; id <= kNodes; ++id) {
      graph.for_each_outgoing(id, [&](const tarn::Neighbour& n) {
        checksum += n.node;
        ++expanded;
      });
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["expansions_per_s"] =
      benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandAll)->Iterations(3)->Unit(benchmark::kMillisecond);

// The incoming lists, whose relationships were made in no particular order.
void BM_ExpandAllIncoming(benchmark::State& state) {
  const tarn::GraphStorage& graph = *store();
  std::uint64_t expanded = 0;
  for (auto _ : state) {
    std::uint64_t checksum = 0;
    for (tarn::NodeId id = 1; id <= kNodes; ++id) {
      graph.for_each_incoming(id, [&](const tarn::Neighbour& n) {
        checksum += n.node;
        ++expanded;
      });
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["expansions_per_s"] =
      benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandAllIncoming)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LabelScan(benchmark::State& state) {
  const tarn::GraphStorage& graph = *store();
  std::uint64_t scanned = 0;
  for (auto _ : state) {
    // Only the size and the data pointer are used, so this measures getting the list of ids and
    // not visiting the nodes. "City" matches a quarter of the graph, 250,000 ids per iteration.
    auto ids = graph.nodes_with_label("City");
    scanned += ids.size();
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["nodes_per_s"] =
      benchmark::Counter(static_cast<double>(scanned), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelScan)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ShortestPaths(benchmark::State& state) {
  const tarn::GraphStorage& graph = *store();
  // The seed must differ from the one in BM_Build. With the same seed and range, the pairs would
  // repeat the ends of the first 1,000 relationships, and the searches would be for nodes that are
  // already joined.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::uint64_t> pick(1, kNodes);
  std::uint64_t found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kShortestPaths; ++i) {
      auto path = graph.shortest_path(pick(rng), pick(rng));
      // Adds 1 for a path and 0 for none, so pairs without a path still count as searches but not
      // in paths_found.
      found += path.has_value();
    }
  }
  state.counters["paths_found"] = static_cast<double>(found);
  state.counters["searches_per_s"] = benchmark::Counter(
      static_cast<double>(kShortestPaths) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
// The reported time covers the whole batch of 1,000 searches, so 500 ms means 0.5 ms per search.
BENCHMARK(BM_ShortestPaths)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
