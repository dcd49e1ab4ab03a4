// Building type objects once, and the two ways a refusal is reported.
#include "lib/type_cell.h"

#include <string>

#include "lib/py_ref.h"

namespace tarn::py {

PyResult<PyTypeObject*> TypeCell::build_for_import() {
  if (type_ != nullptr) return type_;
  PyObject* type = PyType_FromSpec(&spec_);
  if (type != nullptr) {
    type_ = reinterpret_cast<PyTypeObject*>(type);
    return type_;
  }
  PyObject* cause_type = nullptr;
  PyObject* cause = nullptr;
  PyObject* cause_traceback = nullptr;
  PyErr_Fetch(&cause_type, &cause, &cause_traceback);
  PyErr_NormalizeException(&cause_type, &cause, &cause_traceback);
  PyRef owned_cause_type = PyRef::steal(cause_type);
  PyRef owned_traceback = PyRef::steal(cause_traceback);
  if (cause != nullptr && cause_traceback != nullptr) {
    PyException_SetTraceback(cause, cause_traceback);
  }
  std::string message = "An error occurred while initializing class ";
  message += class_name_;
  PyRef error = PyRef::steal(PyObject_CallFunction(PyExc_RuntimeError, "s", message.c_str()));
  if (!error) {
    Py_XDECREF(cause);
    return already_raised();
  }
  PyException_SetCause(error.get(), cause);  // steals `cause`
  PyErr_SetObject(PyExc_RuntimeError, error.get());
  return already_raised();
}

PyResult<PyTypeObject*> TypeCell::get() {
  if (type_ != nullptr) return type_;
  PyResult<PyTypeObject*> built = build_for_import();
  if (built) return built;
  PyErr_PrintEx(0);
  return std::unexpected(
      make_fatal_error("failed to create type object for " + std::string(class_name_)));
}

}  // namespace tarn::py
