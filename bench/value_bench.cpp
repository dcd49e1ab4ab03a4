// Value costs on the hot paths: copying, equality, and the identity of a row (DISTINCT, UNION).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "executor/runtime/row.h"
#include "result/value.h"

namespace tarn {
namespace {

Value thousand_element_list() {
  std::vector<Value> items;
  for (int i = 0; i < 1000; ++i) items.push_back(Value::integer(i));
  return Value::list(std::move(items));
}

// A row as a typical query returns it: a few scalars, a short list and a small map.
Row typical_row() {
  Row row{empty_schema(), {}};
  insert_value(row, "name", Value::string("Alice Example"));
  insert_value(row, "age", Value::integer(42));
  insert_value(row, "score", Value::floating(0.875));
  insert_value(row, "tags", Value::list({Value::string("a"), Value::string("b")}));
  ValueMap address;
  address.insert_or_assign("city", Value::string("Springfield"));
  address.insert_or_assign("zip", Value::integer(12345));
  insert_value(row, "address", Value::map(std::move(address)));
  return row;
}

void BM_CopyInteger(benchmark::State& state) {
  const Value value = Value::integer(7);
  for (auto _ : state) {
    Value copy = value;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyInteger);

// Should cost about what BM_CopyInteger costs: a list copy shares its payload.
void BM_CopyThousandElementList(benchmark::State& state) {
  const Value value = thousand_element_list();
  for (auto _ : state) {
    Value copy = value;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyThousandElementList);

void BM_EqualsThousandElementLists(benchmark::State& state) {
  const Value a = thousand_element_list();
  const Value b = thousand_element_list();
  for (auto _ : state) benchmark::DoNotOptimize(value_equals(a, b));
}
BENCHMARK(BM_EqualsThousandElementLists);

void BM_SortCompareIntegers(benchmark::State& state) {
  const Value a = Value::integer(1);
  const Value b = Value::floating(2.5);
  for (auto _ : state) benchmark::DoNotOptimize(sort_compare_values(a, b));
}
BENCHMARK(BM_SortCompareIntegers);

void BM_IdentityHashTypicalRow(benchmark::State& state) {
  const Row row = typical_row();
  for (auto _ : state) benchmark::DoNotOptimize(row_identity_hash(row));
}
BENCHMARK(BM_IdentityHashTypicalRow);

void BM_IdentityEqualTypicalRow(benchmark::State& state) {
  const Row a = typical_row();
  const Row b = typical_row();
  for (auto _ : state) benchmark::DoNotOptimize(row_identity_equal(a, b));
}
BENCHMARK(BM_IdentityEqualTypicalRow);

// DISTINCT over a thousand rows that are all alike.
void BM_DedupThousandTypicalRows(benchmark::State& state) {
  const std::vector<Row> rows(1000, typical_row());
  for (auto _ : state) {
    std::vector<Row> copy = rows;
    benchmark::DoNotOptimize(dedup_rows(copy));
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_DedupThousandTypicalRows);

void BM_CopyTypicalRow(benchmark::State& state) {
  const Row row = typical_row();
  for (auto _ : state) {
    Row copy = row;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyTypicalRow);

}  // namespace
}  // namespace tarn

BENCHMARK_MAIN();
