// Building type objects once, and the two ways a refusal is reported.
#include "lib/type_cell.h"

#include <string>

#include "lib/py_ref.h"

namespace tarn::py {
namespace {

// Newer interpreters warn (DeprecationWarning) while building a type whose name has no module
// part. The class names are unqualified on purpose, and the warning would otherwise reach the
// user's program at its first iter() of a result, or fail the import under -W error; so it is
// silenced for the one call that builds the type.
PyObject* type_from_spec_quietly(PyType_Spec& type_spec) {
  PyRef warnings = PyRef::steal(PyImport_ImportModule("warnings"));
  if (!warnings) return nullptr;
  PyRef manager = PyRef::steal(PyObject_CallMethod(warnings.get(), "catch_warnings", nullptr));
  if (!manager) return nullptr;
  PyRef entered = PyRef::steal(PyObject_CallMethod(manager.get(), "__enter__", nullptr));
  if (!entered) return nullptr;
  PyRef filtered = PyRef::steal(PyObject_CallMethod(warnings.get(), "simplefilter", "sO", "ignore",
                                                    PyExc_DeprecationWarning));
  PyObject* type = filtered ? PyType_FromSpec(&type_spec) : nullptr;
  PyObject* error_type = nullptr;
  PyObject* error = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&error_type, &error, &traceback);
  PyRef exited = PyRef::steal(
      PyObject_CallMethod(manager.get(), "__exit__", "OOO", Py_None, Py_None, Py_None));
  if (!exited) {
    Py_XDECREF(type);
    Py_XDECREF(error_type);
    Py_XDECREF(error);
    Py_XDECREF(traceback);
    return nullptr;
  }
  PyErr_Restore(error_type, error, traceback);
  return type;
}

}  // namespace

PyResult<PyTypeObject*> TypeCell::build_for_import() {
  if (type_ != nullptr) return type_;
  PyObject* type = type_from_spec_quietly(type_spec_);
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

PyResult<PyTypeObject*> TypeCell::build_on_demand() {
  PyResult<PyTypeObject*> built = build_for_import();
  if (built) return built;
  PyErr_PrintEx(0);
  return std::unexpected(
      make_fatal_error("failed to create type object for " + std::string(class_name_)));
}

}  // namespace tarn::py
