// Binding of positional and keyword arguments to a method's parameters, with the interpreter's
// own wording for the four ways a call can fail to bind.
#pragma once

#include <span>
#include <string_view>

#include "lib/py_error.h"
#include "lib/python.h"

namespace tarn::py {

struct Signature {
  std::string_view name;  // as messages show it: "Graph.execute()"
  std::span<const std::string_view> parameters;
  std::size_t required;  // the first `required` parameters have no default
};

// The method flags of the fast-call convention: the interpreter hands a method its arguments
// as an array and the names of its keywords as a tuple, making no tuple or dict per call.
// Every interpreter of the 3.8 stable ABI has this convention with these flags and this form;
// the limited API's headers name the flag from 3.10 on.
inline constexpr int kFastCallWithKeywords = 0x0080 | METH_KEYWORDS;
using FastMethod = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames);

// Fills `bound` (one slot per parameter) with the arguments given, borrowed from the call; a
// slot stays null for a parameter not given. An optional parameter given as None counts as not
// given (every optional parameter here defaults to None). `args` holds `nargs` positional
// arguments, then one value for each name of `kwnames` (a tuple of str, or null), in its order.
// Errors are TypeErrors, checked in this order: surplus positional arguments, an unexpected
// keyword, a keyword for a parameter already filled, missing required parameters.
// REQUIRES: bound.size() == signature.parameters.size().
[[nodiscard]] PyResult<void> bind_arguments(const Signature& signature, PyObject* const* args,
                                            Py_ssize_t nargs, PyObject* kwnames,
                                            std::span<PyObject*> bound);
// The same for a slot called the tuple way: `args` a tuple, `kwargs` a dict or null.
[[nodiscard]] PyResult<void> bind_arguments(const Signature& signature, PyObject* args,
                                            PyObject* kwargs, std::span<PyObject*> bound);

}  // namespace tarn::py
