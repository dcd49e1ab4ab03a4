// The Python QueryResult object: the columns and rows of one executed statement, kept as
// engine values and converted only when a row is read. It never changes once made, so every
// member takes a shared borrow only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "executor/runtime/row.h"
#include "lib/borrow.h"
#include "lib/py_error.h"
#include "lib/py_ref.h"
#include "lib/python.h"
#include "lib/row_converter.h"

namespace tarn::py {

// The C++ members are constructed in place and destroyed by the deallocator.
struct QueryResultObject {
  PyObject_HEAD std::vector<std::string> columns;
  std::vector<Row> rows;
  // Made in place at the first read of a result of several rows and kept for the result's
  // life, so its set-up serves every row read (iteration, indexing, to_list alike). A result
  // of one row has nothing to share between reads, and converts its row on its own each time.
  // Busy while it converts a row: a row read re-entered meanwhile (a finalizer that the
  // collector runs in the middle of a conversion) is converted on its own too.
  std::optional<RowConverter> converter;
  bool converter_busy;
  BorrowFlag borrow_flag;
};

inline QueryResultObject& as_query_result(PyObject* self) {
  return *reinterpret_cast<QueryResultObject*>(self);
}

// A new QueryResult owning the columns and rows. An allocation failure is the fatal error.
[[nodiscard]] PyResult<PyRef> new_query_result(std::vector<std::string> columns,
                                               std::vector<Row> rows);

// Shared borrow of a QueryResult receiver.
[[nodiscard]] PyResult<Borrow> borrow_query_result(PyObject* self);

// The row dict of row `index`. REQUIRES: index < rows.size().
[[nodiscard]] PyResult<PyRef> query_result_row(PyObject* self, std::size_t index);

// Dicts of the rows from `first` on, appended to `out` until it holds `count` (REQUIRES: first +
// count <= rows.size()), made under one pause of the collector when there are enough of them
// (collector_pause.h). Stops at the first row that fails and drops its error: whoever reads
// that row makes it alone, so its exception is raised by the read it belongs to.
void query_result_rows_ahead(PyObject* self, std::size_t first, std::size_t count,
                             std::vector<PyRef>& out);

// A new iterator at row 0 holding a strong reference to `result` (iterator type built on
// first use).
[[nodiscard]] PyResult<PyRef> new_query_result_iterator(PyObject* result);

// "No constructor defined for <class __name__>".
PyObject* refuse_construction(PyTypeObject* type, PyObject* args, PyObject* kwargs);

}  // namespace tarn::py
