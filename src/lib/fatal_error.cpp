// The process-wide FatalEngineError class and the raising of it.
#include "lib/fatal_error.h"

#include <string>

#include "lib/py_ref.h"

namespace tarn::py {
namespace {

constexpr std::string_view kNoMessage = "internal error without a message";

// Filled under the interpreter lock, kept until the process ends.
PyObject* fatal_error_class = nullptr;

PyObject* get_fatal_error_class() {
  if (fatal_error_class == nullptr) {
    fatal_error_class = PyErr_NewExceptionWithDoc(
        "tarn.FatalEngineError",
        "A broken invariant inside the engine ended the call. The graph keeps the changes made "
        "before it and stays usable.",
        PyExc_BaseException, nullptr);
  }
  return fatal_error_class;
}

}  // namespace

PyObject* raise_fatal_error(std::string_view message) {
  if (message.empty()) message = kNoMessage;
  PyObject* error_class = get_fatal_error_class();
  if (error_class == nullptr) return nullptr;  // the interpreter's own error stays pending
  PyRef text = PyRef::steal(
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (!text) return nullptr;
  PyErr_SetObject(error_class, text.get());
  return nullptr;
}

}  // namespace tarn::py
