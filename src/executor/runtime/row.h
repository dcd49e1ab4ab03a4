// The executor's internal binding rows: a flat array of values over a shared, immutable column
// schema. Rows that come out of one step share one schema object, so a row costs one small
// value array and a reference count, and a column lookup is a short scan of the schema's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// The ordered column names of a row. Immutable once built, shared between rows.
class ColumnSchema {
 public:
  explicit ColumnSchema(std::vector<std::string> names);

  const std::vector<std::string>& names() const { return names_; }
  std::size_t size() const { return names_.size(); }
  // Index of `name`, or kNoColumn.
  std::size_t find(std::string_view name) const;
  // Index of the name `variable` + "." + `key` (an unaliased projection's column), or
  // kNoColumn; answered without composing the name, and at once when no name has a dot.
  std::size_t find_dotted(std::string_view variable, std::string_view key) const;
  // Hash of the names in order, so identical schemas built apart hash alike.
  std::size_t hash() const { return hash_; }
  bool same_names(const ColumnSchema& other) const {
    return this == &other || names_ == other.names_;
  }

  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

 private:
  std::vector<std::string> names_;
  std::size_t hash_;
  bool has_dotted_ = false;
};

// Whether `name` is `variable` + "." + `key`.
inline bool is_dotted_name(std::string_view name, std::string_view variable, std::string_view key) {
  return name.size() == variable.size() + 1 + key.size() && name.starts_with(variable) &&
         name[variable.size()] == '.' && name.ends_with(key);
}

using SchemaPtr = std::shared_ptr<const ColumnSchema>;

// The schema with no columns; shared by every empty row.
const SchemaPtr& empty_schema();

// REQUIRES: values.size() == schema->size().
struct Row {
  SchemaPtr schema;
  std::vector<Value> values;

  // The value of `name`, or nullptr.
  const Value* find(std::string_view name) const {
    const std::size_t index = schema->find(name);
    return index == ColumnSchema::kNoColumn ? nullptr : &values[index];
  }
};

// The row list every single query starts from: one row without columns.
std::vector<Row> unit_rows();

// Schemas extended by one column, cached for the last schema seen: the rows of one step nearly
// always share a schema, so a step computes its output schema once, not once per row.
class SchemaExtender {
 public:
  explicit SchemaExtender(std::string name) : name_(std::move(name)) {}
  // The index of the column in the extended schema and that schema; the schema is `base`
  // itself when it already holds the name (the value then replaces the old one in place).
  std::pair<std::size_t, const SchemaPtr&> extend(const SchemaPtr& base);

 private:
  std::string name_;
  const ColumnSchema* last_base_ = nullptr;
  SchemaPtr last_base_holder_;
  SchemaPtr last_result_;
  std::size_t last_index_ = 0;
};

// Cells (rows times columns) one clause may build of its rows before the statement is ended
// as out of memory (std::bad_alloc), rather than the process being killed on the way there.
inline constexpr std::size_t kMaxRowCells = std::size_t{1} << 28;

// Whether a column holds matching or sorting state rather than a variable: its name starts
// with "__". `*` and the result leave such columns out.
inline bool is_hidden_column(std::string_view name) { return name.starts_with("__"); }

// Merges rows of one schema into rows of another as records do (the right side's values
// replace the left side's of the same name, new names are appended), computing the merged
// schema once per pair of schemas rather than once per row.
class RowMerger {
 public:
  Row merge(const Row& left, const Row& right);

 private:
  void prepare(const Row& left, const Row& right);

  const ColumnSchema* left_ = nullptr;
  const ColumnSchema* right_ = nullptr;
  SchemaPtr holders_[2];  // keep the cached addresses alive
  SchemaPtr schema_;
  std::vector<std::size_t> slots_;
};

// The slot of `name` among `names`, appending it when absent: how a step lays out the columns
// it writes (a repeated name keeps its first place).
std::size_t slot_of_column(std::vector<std::string>& names, std::string_view name);

// Sets `name` in `row`: an existing column keeps its place and takes the value, a new one is
// appended last.
void insert_value(Row& row, std::string_view name, Value value);

// Appends a Null column for each of `names` the row lacks: an OPTIONAL MATCH's variables that
// its match left unbound.
void insert_missing_nulls(Row& row, const std::vector<std::string>& names);

// Row identity, for DISTINCT and UNION: the same names in the same order and values of the
// same identity (value_identity_equal).
std::size_t row_identity_hash(const Row& row);
bool row_identity_equal(const Row& a, const Row& b);

// Keeps the first row of each identity, in order. `sources`, when given, runs parallel to the
// rows and is thinned with them. Each row is a step of the running statement: stopped, it
// fails with the Interrupted error and leaves the rows in no particular state.
[[nodiscard]] Result<void> dedup_rows(std::vector<Row>& rows,
                                      std::vector<std::uint32_t>* sources = nullptr);

// The ORDER BY order of two values as -1, 0 or 1 (null last ascending).
int sort_compare(const Value& a, const Value& b);

}  // namespace tarn
