// Executor throughput over one million parameter rows: UNWIND + grouping, DISTINCT, and an
// ORDER BY. Parsing, building and the parameter list are prepared once, outside the timing;
// the rate reported is input rows per second through execute_statement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "query_rows.h"

namespace tarn {
namespace {

constexpr std::int64_t kRows = 1'000'000;
constexpr std::int64_t kDistinct = 1'000;

const Value& input_list() {
  static const Value list = [] {
    std::vector<Value> items;
    items.reserve(kRows);
    // A fixed shuffle of the distinct values, so grouping and sorting see them out of order.
    for (std::int64_t i = 0; i < kRows; ++i)
      items.push_back(Value::integer((i * 7919) % kDistinct));
    return Value::list(std::move(items));
  }();
  return list;
}

void run_query(benchmark::State& state, std::string_view text) {
  auto result_rows = bench::time_query(state, text, input_list());
  if (!result_rows) return;
  state.counters["input_rows_per_s"] = bench::rows_per_second(kRows);
  state.counters["result_rows"] = static_cast<double>(*result_rows);
}

void BM_UnwindGroupCount(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS x RETURN x AS k, count(*) AS c ORDER BY k");
}
void BM_UnwindDistinct(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS x RETURN DISTINCT x");
}
void BM_UnwindOrderBy(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS x RETURN x ORDER BY x");
}

// The same rows without the sort: what the projection and the result records cost alone.
void BM_UnwindReturn(benchmark::State& state) { run_query(state, "UNWIND $xs AS x RETURN x"); }

BENCHMARK(BM_UnwindGroupCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwindDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwindOrderBy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwindReturn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn

BENCHMARK_MAIN();
