// The setup functions of the module's classes, called in a fixed order by module
// initialisation. Each adds its class to the module (and to __all__) or returns the error.
#pragma once

#include "lib/py_error.h"
#include "lib/python.h"

namespace tarn::py {

// Appends `name` to the module's __all__ (made empty on first use), then sets the attribute.
// Steals `value`, also on failure.
[[nodiscard]] PyResult<void> add_public_object(PyObject* module, const char* name, PyObject* value);

[[nodiscard]] PyResult<void> setup_graph_type(PyObject* module);
[[nodiscard]] PyResult<void> setup_query_result_type(PyObject* module);

}  // namespace tarn::py
