// Expression cost per row: one million parameter rows through `x * 2 + 1` beside the plain
// projection of `x`, so the difference is what the arithmetic adds. Parsing, building and the
// parameter list are prepared once, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "ast/builder.h"
#include "executor/executor.h"
#include "executor/functions/registry.h"
#include "grammar/parser.h"
#include "graph/storage.h"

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
  auto tree = grammar::parse_rule(grammar::Rule::script, text);
  if (!tree) {
    state.SkipWithError("parse failed");
    return;
  }
  auto statements = ast::build_statements(*tree);
  if (!statements) {
    state.SkipWithError("build failed");
    return;
  }
  GraphStorage storage;
  FunctionRegistry functions = build_function_registry();
  for (auto _ : state) {
    ParameterMap parameters;
    parameters.emplace("xs", input_list());
    QueryExecutor executor{storage, functions, std::move(parameters)};
    auto result = execute_statement(executor, statements->front());
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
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
