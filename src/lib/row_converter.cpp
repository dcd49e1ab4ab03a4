// Rows to dicts with the per-result work done once.
#include "lib/row_converter.h"

#include <algorithm>

#include "base/text_hash.h"
#include "lib/text_cache.h"

namespace tarn::py {
namespace {

bool same_text_or_integer(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  // Equal texts read out of the store share one payload, found by its address alone.
  if (const std::string* text = a.as_string()) {
    const std::string* other = b.as_string();
    return text == other || *text == *other;
  }
  if (const std::int64_t* integer = a.as_integer()) return *integer == *b.as_integer();
  return false;
}

}  // namespace

void RowConverter::make_columns() {
  if (names_.size() <= kInlineColumns) {
    columns_ = std::span<Column>(inline_columns_.data(), names_.size());
  } else {
    heap_columns_.resize(names_.size());
    columns_ = heap_columns_;
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    PyResult<PyRef> key = text_to_python(names_[i]);
    if (key) {
      columns_[i].key = std::move(*key);
    } else {
      PyErr_Clear();  // raised again, by the row that needs it
    }
  }
  columns_made_ = true;
}

void RowConverter::place_columns(const ColumnSchema& schema) {
  for (std::size_t i = 0; i < names_.size(); ++i) columns_[i].slot = schema.find(names_[i]);
  schema_ = &schema;
  shape_ = shape_of_columns();
}

PyRef RowConverter::shape_of_columns() const {
  // A new dict's first table takes five entries; the sixth makes it grow.
  constexpr std::size_t kEntriesOfSmallestDict = 5;
  std::size_t present = 0;
  for (const Column& column : columns_) {
    if (column.slot == ColumnSchema::kNoColumn) continue;
    if (!column.key) return PyRef();  // the row raises its decoding error instead
    ++present;
  }
  if (present <= kEntriesOfSmallestDict) return PyRef();
  PyRef shape = PyRef::steal(PyDict_New());
  for (const Column& column : columns_) {
    if (!shape) break;
    if (column.slot == ColumnSchema::kNoColumn) continue;
    if (PyDict_SetItem(shape.get(), column.key.get(), Py_None) != 0) shape = PyRef();
  }
  if (!shape) PyErr_Clear();  // rows then start from a new dict, which raises if it must
  return shape;
}

PyResult<PyRef> RowConverter::column_value(Column& column, const Value& value) {
  if (column.recent_value != nullptr && same_text_or_integer(value, *column.recent_value)) {
    return PyRef::borrow(column.recent_object.get());
  }
  PyResult<PyRef> object =
      value.kind() == ValueKind::String ? text_value(*value.as_string()) : values_.convert(value);
  if (!object) return object;
  if (value.kind() == ValueKind::String || value.kind() == ValueKind::Integer) {
    column.recent_object = PyRef::borrow(object->get());
    column.recent_value = &value;
  }
  return object;
}

PyResult<PyRef> RowConverter::text_value(const std::string& text) {
  if (text.size() > kMaxSharedTextBytes) return text_to_python(text);
  if (!text_places_) text_places_ = std::make_unique<TextPlace[]>(kTextPlaces);
  TextPlace* pair = &text_places_[text_hash(text.data(), text.size()) & (kTextPlaces - 2)];
  for (std::size_t i = 0; i < 2; ++i) {
    // Equal texts read out of the store share one payload, found by its address alone.
    if (pair[i].text == &text || (pair[i].text != nullptr && *pair[i].text == text)) {
      return PyRef::borrow(pair[i].object.get());
    }
  }
  PyResult<PyRef> made = text_to_python(text);
  if (!made) return made;
  pair[1] = std::move(pair[0]);
  pair[0] = TextPlace{&text, PyRef::borrow(made->get())};
  return made;
}

void RowConverter::prefetch_values(const Row& row) { __builtin_prefetch(row.values.data()); }

void RowConverter::prefetch_texts(const Row& row) {
  // A row's first few columns are all a prefetch can usefully cover.
  const std::size_t count = std::min<std::size_t>(row.values.size(), 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::string* text = row.values[i].as_string()) __builtin_prefetch(text);
  }
}

PyResult<PyRef> RowConverter::convert(const Row& row) {
  if (!columns_made_) make_columns();
  if (row.schema.get() != schema_) place_columns(*row.schema);
  PyRef dict = PyRef::steal(shape_ ? PyDict_Copy(shape_.get()) : PyDict_New());
  if (!dict) return already_raised();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    if (column.slot == ColumnSchema::kNoColumn) continue;
    PyObject* key = column.key.get();
    PyRef decoded;
    if (key == nullptr) {
      PyResult<PyRef> made = text_to_python(names_[i]);
      if (!made) return std::unexpected(made.error());
      decoded = std::move(*made);
      key = decoded.get();
    }
    PyResult<PyRef> value = column_value(column, row.values[column.slot]);
    if (!value) return std::unexpected(value.error());
    if (PyDict_SetItem(dict.get(), key, value->get()) != 0) return already_raised();
  }
  return dict;
}

}  // namespace tarn::py
