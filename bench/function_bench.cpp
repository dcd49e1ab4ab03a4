// Function cost per row: one million text parameter rows through toUpper and a few other
// string functions, beside the plain projection of the same rows, so the difference is what
// the call adds. Parsing, building and the parameter list are prepared once, outside the
// timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query_rows.h"

namespace tarn {
namespace {

constexpr std::int64_t kRows = 1'000'000;

// Short words as names and titles are: "user 123456 of tarn"; the Greek variant takes the
// table path of the case mapping, and its sigmas the final-form check.
Value text_list(bool greek) {
  std::vector<Value> items;
  items.reserve(kRows);
  for (std::int64_t i = 0; i < kRows; ++i) {
    std::string text = greek ? "ΟΔΟΣ " : "user ";
    text += std::to_string(i);
    text += greek ? " ΤΗΣ ΠΟΛΗΣ" : " of Tarn";
    items.push_back(Value::string(std::move(text)));
  }
  return Value::list(std::move(items));
}

const Value& ascii_texts() {
  static const Value list = text_list(false);
  return list;
}

const Value& greek_texts() {
  static const Value list = text_list(true);
  return list;
}

void run_query(benchmark::State& state, std::string_view text, const Value& rows) {
  if (!bench::time_query(state, text, rows)) return;
  state.counters["rows_per_s"] = bench::rows_per_second(kRows);
  state.counters["s_per_row"] = bench::time_per_row(kRows);
}

void BM_ReturnPlain(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS x RETURN x", ascii_texts());
}
void BM_ToUpper(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS s RETURN toUpper(s)", ascii_texts());
}
void BM_ToLowerGreek(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS s RETURN toLower(s)", greek_texts());
}
void BM_Size(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS s RETURN size(s)", greek_texts());
}
void BM_Substring(benchmark::State& state) {
  run_query(state, "UNWIND $xs AS s RETURN substring(s, 2, 5)", greek_texts());
}

BENCHMARK(BM_ReturnPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToUpper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToLowerGreek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Size)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Substring)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn

BENCHMARK_MAIN();
