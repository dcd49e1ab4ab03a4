// Binding of positional and keyword arguments to a method's parameters, with the interpreter's
// own wording for the four ways a call can fail to bind.
#pragma once

#include <span>
#include <string_view>

#include "lib/py_error.h"
#include "lib/py_ref.h"
#include "lib/python.h"

namespace tarn::py {

struct Signature {
  std::string_view name;  // as messages show it: "Graph.execute()"
  std::span<const std::string_view> parameters;
  std::size_t required;  // the first `required` parameters have no default
};

// Fills `bound` (one slot per parameter) with strong references to the arguments given; a slot
// stays empty for a parameter not given. An optional parameter given as None counts as not
// given (every optional parameter here defaults to None). `args` is a tuple; `kwargs` a dict or
// null. Errors are TypeErrors, checked in this order: surplus positional arguments, an
// unexpected keyword, a keyword for a parameter already filled, missing required parameters.
// REQUIRES: bound.size() == signature.parameters.size().
[[nodiscard]] PyResult<void> bind_arguments(const Signature& signature, PyObject* args,
                                            PyObject* kwargs, std::span<PyRef> bound);

}  // namespace tarn::py
