// The QueryResult class: columns, to_list, length, indexing, printing and iteration.
#include "lib/query_result.h"

#include <string>

#include "lib/classes.h"
#include "lib/collector_pause.h"
#include "lib/convert.h"
#include "lib/guard.h"
#include "lib/type_cell.h"
#include "result/text_format.h"

namespace tarn::py {
namespace {

// Implements a Python class whose rows stay engine values until something reads them. Each entry
// point called from Python runs inside guarded, and those that read a result take a shared borrow
// first. Indexing, to_list and the iterator's reads ahead all meet in each_row, which chooses
// between the result's kept converter and converting a row on its own. Objects are made by
// new_query_result, which constructs the C++ members in raw memory, and are torn down by
// query_result_dealloc.
constexpr const char* kQueryResultDoc = "Query result containing columns and rows.";
constexpr const char* kColumnsDoc =
    "Get the column names.\n\nReturns:\n    list[str]: Column names";
// The first line, closed by the "--" marker, is what CPython parses into __text_signature__; the
// rest becomes __doc__.
constexpr const char* kToListDoc =
    "to_list($self)\n--\n\n"
    "Convert the result to a list of dictionaries.\n\n"
    "Returns:\n    list[dict]: All rows as a list of dictionaries";

// The dicts of rows [first, end) of a result of several rows, through the result's converter,
// each handed to `take` in order; false at the first row that fails, its error (raised or
// deferred) in `failure`.
template <class Take>
bool converted_rows(QueryResultObject& result, std::size_t first, std::size_t end,
                    PyFailure& failure, Take&& take) {
  // A row's values are asked for before its texts: at index 0 the values of row 8 are requested,
  // and at index 4 its texts, which can only be found by reading those values.
  constexpr std::size_t kValuesAhead = 8;
  constexpr std::size_t kTextsAhead = 4;
  // The converter keeps a reference to result.columns, which holds because the Python object never
  // moves in memory.
  if (!result.converter) result.converter.emplace(result.columns);
  result.converter_busy = true;
  // Clears the flag on both returns and also when take throws, as an append to a vector can. A
  // flag left set would send every later read down the unshared path.
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{result.converter_busy};
  for (std::size_t index = first; index < end; ++index) {
    // The bound is the whole result, not `end`, so a read of one row by index also warms the rows
    // after it.
    if (index + kValuesAhead < result.rows.size()) {
      RowConverter::prefetch_values(result.rows[index + kValuesAhead]);
    }
    if (index + kTextsAhead < result.rows.size()) {
      RowConverter::prefetch_texts(result.rows[index + kTextsAhead]);
    }
    PyResult<PyRef> row = result.converter->convert(result.rows[index]);
    if (!row) {
      failure = std::move(row.error());
      return false;
    }
    take(std::move(*row));
  }
  return true;
}

// The dicts of rows [first, end), as converted_rows. A result of one row has nothing to share
// between reads, and a read re-entered while a conversion of the result is under way (from a
// callback of the collector) must not disturb it: their rows are converted on their own.
template <class Take>
bool each_row(QueryResultObject& result, std::size_t first, std::size_t end, PyFailure& failure,
              Take&& take) {
  // Both conditions matter: converting allocates Python objects, which can start the collector and
  // re-enter this result while its converter is halfway through a row.
  if (result.rows.size() > 1 && !result.converter_busy) {
    return converted_rows(result, first, end, failure, take);
  }
  for (std::size_t index = first; index < end; ++index) {
    PyResult<PyRef> row = row_to_python(result.columns, result.rows[index]);
    if (!row) {
      failure = std::move(row.error());
      return false;
    }
    take(std::move(*row));
  }
  return true;
}

// The type is read first because self is gone after free_object, and its reference is dropped
// last: an instance of a heap type owns one. The converter goes before the rows and columns it
// points into. The destructors are called by hand because the Python allocator knows nothing of
// C++ members.
void query_result_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  QueryResultObject& result = as_query_result(self);
  result.converter.~optional();
  result.rows.~vector();
  result.columns.~vector();
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_object(self);
  Py_DECREF(reinterpret_cast<PyObject*>(type));
}

PyObject* query_result_columns(PyObject* self, void*) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_query_result(self);
    if (!borrow) return std::unexpected(borrow.error());
    const std::vector<std::string>& columns = as_query_result(self).columns;
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(columns.size())));
    if (!list) return already_raised();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      PyObject* name = PyUnicode_DecodeUTF8(columns[i].data(),
                                            static_cast<Py_ssize_t>(columns[i].size()), "strict");
      if (name == nullptr) return already_raised();
      // PyList_SetItem takes over the reference to name, so it needs no owner here. If a later
      // name fails to decode, releasing the list frees the names already placed and skips its null
      // slots.
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), name);
    }
    return list.release();
  });
}

PyObject* query_result_to_list(PyObject* self, PyObject*) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_query_result(self);
    if (!borrow) return std::unexpected(borrow.error());
    const std::size_t count = as_query_result(self).rows.size();
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(count)));
    if (!list) return already_raised();
    std::optional<CollectorPause> pause;
    // Declared after the list, the pause ends before the list is released on a failed conversion.
    if (count >= kRowsWorthPausing) pause.emplace();
    Py_ssize_t filled = 0;
    // A starting value only: each_row overwrites it whenever it returns false.
    PyFailure failure = PyFailure::raised();
    if (!each_row(as_query_result(self), 0, count, failure,
                  [&](PyRef row) { PyList_SetItem(list.get(), filled++, row.release()); })) {
      return std::unexpected(std::move(failure));
    }
    return list.release();
  });
}

Py_ssize_t query_result_length(PyObject* self) {
  return guarded([&]() -> PyResult<Py_ssize_t> {
    PyResult<Borrow> borrow = borrow_query_result(self);
    if (!borrow) return std::unexpected(borrow.error());
    return static_cast<Py_ssize_t>(as_query_result(self).rows.size());
  });
}

// Turns a subscript into a 64-bit integer. An int, including a bool, is read directly; other
// objects go through __index__, and `index` keeps that new object alive while idx points at it.
// Failures, among them an int too large for 64 bits, have the argument's name added.
PyResult<std::int64_t> index_of(PyObject* idx) {
  PyRef index;
  if (!PyLong_Check(idx)) {
    index = PyRef::steal(PyNumber_Index(idx));
    if (!index) return std::unexpected(with_argument_prefix(PyFailure::raised(), "idx"));
    idx = index.get();
  }
  long long value = PyLong_AsLongLong(idx);
  // -1 is also a valid index, so only a pending exception marks it as a failure.
  if (value == -1 && PyErr_Occurred()) {
    return std::unexpected(with_argument_prefix(PyFailure::raised(), "idx"));
  }
  return static_cast<std::int64_t>(value);
}

PyObject* query_result_subscript(PyObject* self, PyObject* idx) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_query_result(self);
    if (!borrow) return std::unexpected(borrow.error());
    PyResult<std::int64_t> index = index_of(idx);
    if (!index) return std::unexpected(index.error());
    const std::uint64_t count = as_query_result(self).rows.size();
    std::int64_t position = *index;
    // With 3 rows, -1 becomes 2, while -4 becomes -1 and is refused below, as is 3. The count is
    // added only to a negative number, so the sum cannot overflow.
    if (position < 0) position += static_cast<std::int64_t>(count);
    if (position < 0 || static_cast<std::uint64_t>(position) >= count) {
      return std::unexpected(make_value_error("Index out of range"));
    }
    PyResult<PyRef> row = query_result_row(self, static_cast<std::size_t>(position));
    if (!row) return std::unexpected(row.error());
    return row->release();
  });
}

PyObject* query_result_repr(PyObject* self) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = borrow_query_result(self);
    if (!borrow) return std::unexpected(borrow.error());
    const QueryResultObject& result = as_query_result(self);
    std::string text = "QueryResult(columns=[";
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
      if (i > 0) text += ", ";
      append_quoted(text, result.columns[i]);
    }
    text += "], rows=" + std::to_string(result.rows.size()) + ")";
    PyObject* object =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
    if (object == nullptr) return already_raised();
    return object;
  });
}

PyObject* query_result_iter(PyObject* self) {
  return guarded([&]() -> PyResult<PyObject*> {
    {  // The iterator does not hold the borrow between steps.
      // The borrow also checks the type of self, which iterator_next later relies on when it casts
      // its result unchecked.
      PyResult<Borrow> borrow = borrow_query_result(self);
      if (!borrow) return std::unexpected(borrow.error());
    }
    PyResult<PyRef> iterator = new_query_result_iterator(self);
    if (!iterator) return std::unexpected(iterator.error());
    return iterator->release();
  });
}

// The null setter makes columns read-only. The type's descriptors point into this table and the
// method table, so both need static storage.
PyGetSetDef query_result_getset[] = {
    {"columns", query_result_columns, nullptr, kColumnsDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef query_result_methods[] = {
    {"to_list", query_result_to_list, METH_NOARGS, kToListDoc},
    {nullptr, nullptr, 0, nullptr},
};

// The length and subscript are mapping slots, so CPython passes negative indices through
// unadjusted and query_result_subscript must handle them itself.
PyType_Slot query_result_slots[] = {
    {Py_tp_doc, const_cast<char*>(kQueryResultDoc)},
    {Py_tp_new, reinterpret_cast<void*>(refuse_construction)},
    {Py_tp_dealloc, reinterpret_cast<void*>(query_result_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(query_result_repr)},
    {Py_tp_iter, reinterpret_cast<void*>(query_result_iter)},
    {Py_tp_getset, query_result_getset},
    {Py_tp_methods, query_result_methods},
    {Py_mp_length, reinterpret_cast<void*>(query_result_length)},
    {Py_mp_subscript, reinterpret_cast<void*>(query_result_subscript)},
    {0, nullptr},
};

// Without the base-type flag Python code cannot subclass this type, and without the GC flag the
// collector does not track its instances.
PyType_Spec query_result_spec = {
    .name = "QueryResult",
    .basicsize = static_cast<int>(sizeof(QueryResultObject)),
    .itemsize = 0,
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = query_result_slots,
};

TypeCell query_result_type(query_result_spec, "QueryResult");

}  // namespace

PyObject* refuse_construction(PyTypeObject* type, PyObject*, PyObject*) {
  return guarded([&]() -> PyResult<PyObject*> {
    std::string message = "No constructor defined for ";
    PyResult<std::string> name = text_attribute(reinterpret_cast<PyObject*>(type), "__name__");
    if (name) {
      message += *name;
    } else {
      // The TypeError is the error to report, so a failed read of the name is dropped.
      PyErr_Clear();
      message += "<unknown>";
    }
    return std::unexpected(make_type_error(std::move(message)));
  });
}

PyResult<PyRef> new_query_result(std::vector<std::string> columns, std::vector<Row> rows) {
  PyResult<PyTypeObject*> type = query_result_type.get();
  if (!type) return std::unexpected(type.error());
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(*type, Py_tp_alloc));
  PyObject* self = alloc(*type, 0);
  if (self == nullptr) {
    // Drops the pending MemoryError so that the fatal error takes its place.
    PyErr_Clear();
    return std::unexpected(make_fatal_error("failed to allocate a QueryResult"));
  }
  QueryResultObject& result = as_query_result(self);
  // The allocator returns zeroed memory in which no constructor has run, so the members are
  // constructed in place, not assigned. Nothing from here to the return can fail, so the
  // deallocator never meets a half-built object.
  new (&result.columns) std::vector<std::string>(std::move(columns));
  new (&result.rows) std::vector<Row>(std::move(rows));
  new (&result.converter) std::optional<RowConverter>();
  result.converter_busy = false;
  result.borrow_flag = 0;
  return PyRef::steal(self);
}

PyResult<Borrow> borrow_query_result(PyObject* self) {
  PyResult<PyTypeObject*> type = query_result_type.get();
  if (!type) return std::unexpected(type.error());
  // The check must come before as_query_result, which casts without looking.
  if (!PyObject_TypeCheck(self, *type)) return std::unexpected(cannot_convert(self, "QueryResult"));
  return Borrow::shared(as_query_result(self).borrow_flag);
}

PyResult<PyRef> query_result_row(PyObject* self, std::size_t index) {
  PyRef made;
  PyFailure failure = PyFailure::raised();
  // A range of one row, so take runs once on success and `made` is filled before it is returned.
  if (!each_row(as_query_result(self), index, index + 1, failure,
                [&](PyRef row) { made = std::move(row); })) {
    return std::unexpected(std::move(failure));
  }
  return made;
}

void query_result_rows_ahead(PyObject* self, std::size_t first, std::size_t count,
                             std::vector<PyRef>& out) {
  QueryResultObject& result = as_query_result(self);
  std::optional<CollectorPause> pause;
  if (count >= kRowsWorthPausing) pause.emplace();
  PyFailure failure = PyFailure::raised();
  if (!each_row(result, first, first + count, failure,
                [&](PyRef row) { out.push_back(std::move(row)); })) {
    // Rows made before the failure stay in `out`. If the first one failed, nothing was added, and
    // iterator_next falls back to query_result_row, which raises the error.
    PyErr_Clear();  // raised again by the read of this row
  }
}

PyResult<void> setup_query_result_type(PyObject* module) {
  // The module exposes this type by name, so it is built during set-up, unlike the iterator's
  // type, which waits for its first use.
  PyResult<PyTypeObject*> type = query_result_type.build_for_import();
  if (!type) return std::unexpected(type.error());
  Py_INCREF(reinterpret_cast<PyObject*>(*type));
  return add_public_object(module, "QueryResult", reinterpret_cast<PyObject*>(*type));
}

}  // namespace tarn::py
