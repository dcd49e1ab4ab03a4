// FatalEngineError: how a broken invariant below a method reaches Python. The class derives
// directly from BaseException, so `except Exception` does not swallow it; it is made once per
// process on first use and is deliberately not a module attribute.
#pragma once

#include <string_view>

#include "lib/python.h"

namespace tarn::py {

// Raises FatalEngineError(message) and returns null for the slot to hand back. An empty
// message stands for an internal error that carried no text.
PyObject* raise_fatal_error(std::string_view message);

}  // namespace tarn::py
