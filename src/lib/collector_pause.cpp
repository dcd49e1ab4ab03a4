// Pausing the cyclic collector through the gc module's own functions (the stable ABI of 3.8 has
// no C call for it).
#include "lib/collector_pause.h"

#include "lib/py_ref.h"
#include "lib/python.h"

namespace tarn::py {
namespace {

// Strong references for the life of the process, made once under the interpreter lock.
PyObject* collector_enabled = nullptr;
PyObject* disable_collector = nullptr;
PyObject* enable_collector = nullptr;

}  // namespace

CollectorPause::CollectorPause() {
  if (enable_collector == nullptr) return;
  PyRef enabled = PyRef::steal(PyObject_CallObject(collector_enabled, nullptr));
  if (!enabled || enabled.get() != Py_True) {
    PyErr_Clear();  // not running (or not answering): nothing to pause
    return;
  }
  PyRef disabled = PyRef::steal(PyObject_CallObject(disable_collector, nullptr));
  if (!disabled) {
    PyErr_Clear();
    return;
  }
  paused_ = true;
}

CollectorPause::~CollectorPause() {
  if (!paused_) return;
  PyObject* error_type = nullptr;
  PyObject* error = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&error_type, &error, &traceback);  // a call may not run with an exception set
  PyRef enabled = PyRef::steal(PyObject_CallObject(enable_collector, nullptr));
  if (!enabled) PyErr_Clear();
  PyErr_Restore(error_type, error, traceback);
}

PyResult<void> setup_collector_pause() {
  PyRef gc = PyRef::steal(PyImport_ImportModule("gc"));
  if (!gc) return already_raised();
  PyRef enabled = PyRef::steal(PyObject_GetAttrString(gc.get(), "isenabled"));
  PyRef disable = PyRef::steal(PyObject_GetAttrString(gc.get(), "disable"));
  PyRef enable = PyRef::steal(PyObject_GetAttrString(gc.get(), "enable"));
  if (!enabled || !disable || !enable) return already_raised();
  collector_enabled = enabled.release();
  disable_collector = disable.release();
  enable_collector = enable.release();
  return {};
}

}  // namespace tarn::py
