// The Python Graph object: one GraphStorage held inline, the borrow flag that makes changes
// exclusive and reads shared, and the codes the direct calls remember for the store. Internal
// to src/lib; Python sees only the Graph class.
#pragma once

#include "graph/storage.h"
#include "lib/borrow.h"
#include "lib/py_error.h"
#include "lib/python.h"
#include "lib/text_codes.h"

namespace tarn::py {

struct GraphObject {
  PyObject_HEAD GraphStorage
      storage;  // constructed in place by Graph(), destroyed by the deallocator
  BorrowFlag borrow_flag;
  StoreCodes codes;  // constructed and destroyed with `storage`; cleared when it is replaced
};

// Shared borrow of a Graph receiver; "Already mutably borrowed" while one is exclusive.
[[nodiscard]] PyResult<Borrow> borrow_graph(PyObject* self);
// Exclusive borrow of a Graph receiver; "Already borrowed" while any borrow is held.
[[nodiscard]] PyResult<Borrow> borrow_graph_mut(PyObject* self);

inline GraphObject& as_graph(PyObject* self) { return *reinterpret_cast<GraphObject*>(self); }

// The method bodies that live in their own files (graph_create.cpp, graph_execute.cpp).
// They take the fast-call form (arg_binder.h).
PyObject* graph_create_node(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);
PyObject* graph_create_relationship(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames);
PyObject* graph_execute(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace tarn::py
