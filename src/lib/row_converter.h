// RowConverter: the rows of one result to dicts. It is made at a result's first read and kept
// with it, so the work every row would repeat is done once: the column names become str objects
// shared as the keys of every row's dict (their hashes computed once), and each column's place in a
// row is found once per row schema, not by name in every row.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "executor/runtime/row.h"
#include "lib/outbound_converter.h"
#include "lib/py_error.h"
#include "lib/py_ref.h"
#include "lib/python.h"
#include "lib/text_cache.h"

namespace tarn::py {

// REQUIRES: `names` and every row given to convert outlive the converter, unchanged (the
// converter keeps their addresses: a result's columns and rows never change once made).
class RowConverter {
 public:
  explicit RowConverter(const std::vector<std::string>& names) : names_(names) {}
  RowConverter(const RowConverter&) = delete;
  RowConverter& operator=(const RowConverter&) = delete;

  // A new dict for `row`: one entry per column the row holds, in the order of the columns (a
  // repeated name keeps its first place), each value by OutboundConverter. Every call makes
  // new dicts; only immutable objects (str, int) are shared between calls.
  [[nodiscard]] PyResult<PyRef> convert(const Row& row);

  // Rows are read in order far more often than not, and each row's values (and their texts)
  // sit in a heap block of their own, a cache miss apiece: a reader asks for the values of a
  // row some steps ahead, then for the texts of a nearer one, whose values have arrived.
  static void prefetch_values(const Row& row);
  static void prefetch_texts(const Row& row);

 private:
  struct Column {
    // The name as a str, shared by every row's dict; null where the name did not decode, so
    // that only a row holding that column raises the decoding error, as without the sharing.
    PyRef key;
    std::size_t slot = ColumnSchema::kNoColumn;  // the column's index in schema_
    // The last text or integer the column gave and its object: a value equal to it is the
    // same object again, which a run of repeated values (a sorted column, a constant) makes
    // common. Points into a row, which outlives the converter.
    const Value* recent_value = nullptr;
    PyRef recent_object;
  };

  void make_columns();
  void place_columns(const ColumnSchema& schema);
  PyRef shape_of_columns() const;
  PyResult<PyRef> column_value(Column& column, const Value& value);

  const std::vector<std::string>& names_;
  // Parallel to names_, made at the first row. A few columns live in the converter itself, so
  // a small result allocates nothing for them.
  static constexpr std::size_t kInlineColumns = 4;
  std::array<Column, kInlineColumns> inline_columns_;
  std::vector<Column> heap_columns_;
  std::span<Column> columns_;
  bool columns_made_ = false;
  const ColumnSchema* schema_ = nullptr;  // the schema the columns' slots are in
  // For a schema holding more columns than a new dict's first table takes: a dict of their
  // keys (values None), in column order, that each row copies and fills in place, so its
  // dict is made at its final size instead of growing step by step (the limited API has no
  // presized dict). Null for narrower rows, where a new dict is quicker.
  PyRef shape_;
  // The str objects of texts the columns gave, by the text's hash, a pair of places each (the
  // latest first): rows repeat a few texts in any order (a name, a category), and an equal
  // text is its str again, with no decoding and no second object kept alive by the rows'
  // dicts. Each place points into a row, which outlives the converter; made at the first text.
  struct TextPlace {
    const std::string* text = nullptr;
    PyRef object;
  };
  static constexpr std::size_t kTextPlaces = 1024;
  // Longer texts are seldom repeated, and decoding them costs about what comparing them does.
  static constexpr std::size_t kMaxSharedTextBytes = 256;
  PyResult<PyRef> text_value(const std::string& text);
  std::unique_ptr<TextPlace[]> text_places_;
  // Map keys, labels and relationship types: the same few texts, row after row.
  TextCache names_cache_;
  OutboundConverter values_{&names_cache_};
};

}  // namespace tarn::py
