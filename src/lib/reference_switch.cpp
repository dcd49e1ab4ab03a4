// The private reference switch: one process-wide setting read by every Graph.execute.
#include "lib/reference_switch.h"

#include <atomic>

#include "executor/runtime/executor.h"
#include "lib/guard.h"

namespace tarn::py {
namespace {

// Holds one process-wide flag that Python sets through a module function and C++ reads through
// reference_executor_on. Relaxed atomics are enough, since the flag publishes no other data.
std::atomic<bool> reference_only{kReferenceOnlyByDefault};

PyObject* set_reference_executor(PyObject* /*module*/, PyObject* on) {
  return guarded([&]() -> PyResult<PyObject*> {
    // Only True and False pass; 1 or another truthy object raises TypeError and leaves the setting
    // alone.
    if (!PyBool_Check(on)) {
      PyErr_SetString(PyExc_TypeError, "_set_reference_executor() takes a bool");
      return already_raised();
    }
    // Swapping in one step gives each caller the exact value it replaced, even between threads.
    const bool was = reference_only.exchange(on == Py_True, std::memory_order_relaxed);
    return PyBool_FromLong(was ? 1 : 0);
  });
}

PyMethodDef switch_methods[] = {
    {"_set_reference_executor", set_reference_executor, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

bool reference_executor_on() { return reference_only.load(std::memory_order_relaxed); }

PyResult<void> setup_reference_switch(PyObject* module) {
  if (PyModule_AddFunctions(module, switch_methods) != 0) return already_raised();
  return {};
}

}  // namespace tarn::py
