// The module's private switch between the full executor and the clause-by-clause interpreter
// alone, for the tests that check one against the other. Not part of the public module: it is
// no name in __all__ and no stub.
#pragma once

#include "lib/py_error.h"
#include "lib/python.h"

namespace tarn::py {

// Whether Graph.execute runs statements through the interpreter alone; the build's default
// until the switch is set.
bool reference_executor_on();

// Adds `_set_reference_executor(on: bool) -> bool` (the previous setting) to the module.
[[nodiscard]] PyResult<void> setup_reference_switch(PyObject* module);

}  // namespace tarn::py
