// Expression cost per row: one million parameter rows through `x * 2 + 1` beside the plain
// projection of `x`, so the difference is what the arithmetic adds. Parsing, building and the
// parameter list are prepared once, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "query_rows.h"

namespace tarn {
namespace {

constexpr std::int64_t kRows = 1'000'000;

const Value& input_list() {
  static const Value list = [] {
    std::vector<Value> items;
    items.reserve(kRows);
    for (std::int64_t i = 0; i < kRows; ++i) items.push_back(Value::integer(i));
    return Value::list(std::move(items));
  }();
  return list;
}

void run_query(benchmark::State& state, std::string_view text) {
  if (!bench::time_query(state, text, input_list())) return;
  state.counters["rows_per_s"] = bench::rows_per_second(kRows);
  state.counters["ns_per_row"] = bench::time_per_row(kRows);
}

void BM_ReturnPlain(benchmark::State& state) { run_query(state, "UNWIND $xs AS x RETURN x"); }
void BM_ReturnArithmetic(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS x RETURN x * 2 + 1 AS y");
}

BENCHMARK(BM_ReturnPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnArithmetic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn

BENCHMARK_MAIN();
