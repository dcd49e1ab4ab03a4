// The QueryResultIterator class: walks the rows of one QueryResult, once.
#include "lib/guard.h"
#include "lib/query_result.h"
#include "lib/type_cell.h"

namespace tarn::py {
namespace {

constexpr const char* kIteratorDoc = "Iterator for QueryResult rows.";

struct IteratorObject {
  PyObject_HEAD PyObject* result;  // strong reference: the result outlives its iterators
  std::size_t index;               // the next row; stays at the row count once exhausted
  BorrowFlag borrow_flag;
};

IteratorObject& as_iterator(PyObject* self) { return *reinterpret_cast<IteratorObject*>(self); }

void iterator_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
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
    PyResult<Borrow> result = borrow_query_result(iterator.result);
    if (!result) return std::unexpected(result.error());
    if (iterator.index >= as_query_result(iterator.result).rows.size()) {
      return nullptr;  // the end, with no exception pending: StopIteration
    }
    // Advance first: a row whose dict cannot be built is not offered again.
    const std::size_t index = iterator.index++;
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
  iterator.borrow_flag = 0;
  return PyRef::steal(self);
}

}  // namespace tarn::py
