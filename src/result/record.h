// Record: one row, the column names in order of first setting and a map from name to value.
// Vectors of records are the rows a query returns and the rows passed at the executor's edges.
//
// Invariant (kept by every operation here): every key of `values` is in `columns`, each name
// once, in the order of first insertion. `columns` may also name a column that has no value.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/value.h"

namespace tarn {

enum class SortDirection : std::uint8_t { Ascending, Descending };

struct Record {
  std::vector<std::string> columns;
  ValueMap values;
};

// Sets a column: a new name is appended to `columns` and `values`; an existing one keeps its
// place and takes the new value.
void insert_value(Record& record, std::string name, Value value);
// The value under `name`, or nullptr; the pointer lives as long as the record is unchanged.
const Value* get_value(const Record& record, std::string_view name);
// insert_value for every pair of `from`'s values, in its order; its `columns` are not read.
void merge_record(Record& into, Record from);
// The (name, value) pair under `name`, or none when the record holds no value there.
std::optional<std::pair<std::string_view, const Value*>> lookup_column_value(
    const Record& record, std::string_view name);

// Record { columns: ["a"], values: {"a": Integer(1)} }: the identity of a row for DISTINCT and
// UNION de-duplication.
void format_record_debug(std::string& out, const Record& record);
std::string format_record_debug(const Record& record);
// The same identity without rendering: equal exactly when the debug texts are equal.
std::size_t record_identity_hash(const Record& record);
bool record_identity_equal(const Record& a, const Record& b);

// The hidden column that holds ORDER BY item `index`: "__sort_<index>__".
std::string sort_column_name(std::size_t index);

// Whether row `a` must come before row `b` under the ORDER BY items whose directions are given
// in item order: item i reads column "__sort_<i>__" (missing sorts as null) and compares with
// sort_compare_values; the first unequal item decides. False when every item is equal.
bool compare_rows_for_order_by(std::span<const SortDirection> directions, const Record& a,
                               const Record& b);

}  // namespace tarn
