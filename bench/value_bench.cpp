// Value costs on the hot paths: copying, equality, identity hashing and debug text of a row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "result/record.h"
#include "result/value.h"

namespace tarn {
namespace {

Value thousand_element_list() {
  std::vector<Value> items;
  for (int i = 0; i < 1000; ++i) items.push_back(Value::integer(i));
  return Value::list(std::move(items));
}

// A row as a typical query returns it: a few scalars, a short list and a small map.
Record typical_row() {
  Record row;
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
  const Record row = typical_row();
  for (auto _ : state) benchmark::DoNotOptimize(record_identity_hash(row));
}
BENCHMARK(BM_IdentityHashTypicalRow);

void BM_IdentityEqualTypicalRow(benchmark::State& state) {
  const Record a = typical_row();
  const Record b = typical_row();
  for (auto _ : state) benchmark::DoNotOptimize(record_identity_equal(a, b));
}
BENCHMARK(BM_IdentityEqualTypicalRow);

void BM_DebugTextTypicalRow(benchmark::State& state) {
  const Record row = typical_row();
  std::string text;
  for (auto _ : state) {
    text.clear();
    format_record_debug(text, row);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_DebugTextTypicalRow);

void BM_CopyTypicalRow(benchmark::State& state) {
  const Record row = typical_row();
  for (auto _ : state) {
    Record copy = row;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyTypicalRow);

}  // namespace
}  // namespace tarn

BENCHMARK_MAIN();
