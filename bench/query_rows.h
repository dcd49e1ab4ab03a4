// The shared loop of the per-row benchmarks: one query over a list of parameter rows passed as
// `$xs`. Parsing and building happen once, outside the timing; each iteration shares the list
// (no conversion in the loop) and runs the statement on an empty store.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ast/builder.h"
#include "executor/functions/registry.h"
#include "executor/runtime/executor.h"
#include "grammar/parser.h"
#include "graph/storage.h"

namespace tarn::bench {

// Times `text` over `rows`; returns the result row count of the last run, or nothing once the
// benchmark has been skipped with the error.
inline std::optional<std::size_t> time_query(benchmark::State& state, std::string_view text,
                                             const Value& rows) {
  auto tree = grammar::parse_rule(grammar::Rule::script, text);
  if (!tree) {
    state.SkipWithError("parse failed");
    return std::nullopt;
  }
  auto statements = ast::build_statements(*tree);
  if (!statements) {
    state.SkipWithError("build failed");
    return std::nullopt;
  }
  GraphStorage storage;
  FunctionRegistry functions = build_function_registry();
  std::size_t result_rows = 0;
  for (auto _ : state) {
    ParameterMap parameters;
    parameters.emplace("xs", rows);
    QueryExecutor executor{storage, functions, std::move(parameters)};
    auto result = execute_statement(executor, statements->front());
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      return std::nullopt;
    }
    result_rows = result->rows.size();
    benchmark::DoNotOptimize(result);
  }
  return result_rows;
}

// Input rows per second of wall time over all iterations.
inline benchmark::Counter rows_per_second(std::int64_t rows) {
  return benchmark::Counter(static_cast<double>(rows),
                            benchmark::Counter::kIsIterationInvariantRate);
}

// Seconds per input row (the reporter scales the unit).
inline benchmark::Counter time_per_row(std::int64_t rows) {
  return benchmark::Counter(
      static_cast<double>(rows),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace tarn::bench
