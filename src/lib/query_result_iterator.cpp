// The QueryResultIterator class: walks the rows of one QueryResult, once.
#include <algorithm>
#include <vector>

#include "lib/guard.h"
#include "lib/query_result.h"
#include "lib/type_cell.h"

namespace tarn::py {
namespace {

constexpr const char* kIteratorDoc = "Iterator for QueryResult rows.";

// The C++ members are constructed in place and destroyed by the deallocator.
struct IteratorObject {
  PyObject_HEAD PyObject* result;  // strong reference: the result outlives its iterators
  std::size_t index;               // the next row; stays at the row count once exhausted
  // The dicts of rows index, index + 1, ... made ahead, in a run: rows are read in order far
  // more often than not, and a run is made under one pause of the collector. `next_ahead` is
  // the place of row `index` in it.
  std::vector<PyRef> ahead;
  std::size_t next_ahead;
  BorrowFlag borrow_flag;
};

// A run never holds more rows than the reader has taken so far (at least kFewestAhead), so a
// loop that stops early has made few rows it never reads.
constexpr std::size_t kFewestAhead = 8;
constexpr std::size_t kMostAhead = 512;

IteratorObject& as_iterator(PyObject* self) { return *reinterpret_cast<IteratorObject*>(self); }

void iterator_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  as_iterator(self).ahead.~vector();
  Py_CLEAR(as_iterator(self).result);
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_object(self);
  Py_DECREF(reinterpret_cast<PyObject*>(type));
}

PyObject* iterator_iter(PyObject* self) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyResult<Borrow> borrow = Borrow::shared(as_iterator(self).borrow_flag);
    if (!borrow) return std::unexpected(borrow.error());
    Py_INCREF(self);
    return self;
  });
}

PyObject* iterator_next(PyObject* self) {
  return guarded([&]() -> PyResult<PyObject*> {
    IteratorObject& iterator = as_iterator(self);
    PyResult<Borrow> own = Borrow::exclusive(iterator.borrow_flag);
    if (!own) return std::unexpected(own.error());
    if (iterator.next_ahead < iterator.ahead.size()) {
      ++iterator.index;
      return iterator.ahead[iterator.next_ahead++].release();
    }
    // The result was checked to be a QueryResult when the iterator was made.
    PyResult<Borrow> result = Borrow::shared(as_query_result(iterator.result).borrow_flag);
    if (!result) return std::unexpected(result.error());
    const std::size_t row_count = as_query_result(iterator.result).rows.size();
    if (iterator.index >= row_count) {
      return nullptr;  // the end, with no exception pending: StopIteration
    }
    iterator.ahead.clear();
    iterator.next_ahead = 0;
    const std::size_t run =
        std::min(row_count - iterator.index, std::clamp(iterator.index, kFewestAhead, kMostAhead));
    if (run > 1) query_result_rows_ahead(iterator.result, iterator.index, run, iterator.ahead);
    // Advance first: a row whose dict cannot be built is not offered again.
    const std::size_t index = iterator.index++;
    if (!iterator.ahead.empty()) {
      iterator.next_ahead = 1;
      return iterator.ahead.front().release();
    }
    PyResult<PyRef> row = query_result_row(iterator.result, index);
    if (!row) return std::unexpected(row.error());
    return row->release();
  });
}

PyType_Slot iterator_slots[] = {
    {Py_tp_doc, const_cast<char*>(kIteratorDoc)},
    {Py_tp_new, reinterpret_cast<void*>(refuse_construction)},
    {Py_tp_dealloc, reinterpret_cast<void*>(iterator_dealloc)},
    {Py_tp_iter, reinterpret_cast<void*>(iterator_iter)},
    {Py_tp_iternext, reinterpret_cast<void*>(iterator_next)},
    {0, nullptr},
};

PyType_Spec iterator_spec = {
    .name = "QueryResultIterator",
    .basicsize = static_cast<int>(sizeof(IteratorObject)),
    .itemsize = 0,
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = iterator_slots,
};

// Built at the first iter() of a QueryResult, not at import.
TypeCell iterator_type(iterator_spec, "QueryResultIterator");

}  // namespace

PyResult<PyRef> new_query_result_iterator(PyObject* result) {
  PyResult<PyTypeObject*> type = iterator_type.get();
  if (!type) return std::unexpected(type.error());
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(*type, Py_tp_alloc));
  PyObject* self = alloc(*type, 0);
  if (self == nullptr) {
    PyErr_Clear();
    return std::unexpected(make_fatal_error("failed to allocate a QueryResultIterator"));
  }
  IteratorObject& iterator = as_iterator(self);
  Py_INCREF(result);
  iterator.result = result;
  iterator.index = 0;
  new (&iterator.ahead) std::vector<PyRef>();
  iterator.next_ahead = 0;
  iterator.borrow_flag = 0;
  return PyRef::steal(self);
}

}  // namespace tarn::py
