// Deferred exceptions, the argument prefix and the conversion-failure form.
#include "lib/py_error.h"

#include <utility>

#include "lib/fatal_error.h"
#include "lib/py_ref.h"

namespace tarn::py {
namespace {

// Carries failures to the interpreter and builds the messages for refused arguments. A failure is
// either a marker that an exception is already pending, or a class and message held in C++ until
// raise() sets them. A marker means something only while that exception stays pending, so code
// that takes or clears it must put it back or return a failure of its own. Text read from Python
// objects passes through utf8_of, whose errors travel as markers.
PyObject* exception_class(ErrorClass error_class) {
  switch (error_class) {
    case ErrorClass::ValueError:
      return PyExc_ValueError;
    case ErrorClass::TypeError:
      return PyExc_TypeError;
    case ErrorClass::RuntimeError:
      return PyExc_RuntimeError;
    case ErrorClass::Fatal:
      break;  // raised through raise_fatal_error
  }
  return PyExc_RuntimeError;
}

std::string_view wanted_type_name(WantedType wanted) {
  switch (wanted) {
    case WantedType::Text:
      return "str";
    case WantedType::Dict:
      return "dict";
    case WantedType::Sequence:
      return "Sequence";
  }
  return "object";
}

void set_error(PyObject* error_class, const std::string& message) {
  PyRef text = PyRef::steal(
      PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (!text) return;  // the encoding or allocation error stays pending instead
  PyErr_SetObject(error_class, text.get());
}

}  // namespace

void PyFailure::raise() const {
  if (!is_deferred_) return;
  if (class_ == ErrorClass::Fatal) {
    raise_fatal_error(message_);
  } else {
    set_error(exception_class(class_), message_);
  }
}

PyResult<void> drop_conversion_failure() {
  // MemoryError derives from Exception, so the first test alone would clear it too.
  if (PyErr_ExceptionMatches(PyExc_Exception) && !PyErr_ExceptionMatches(PyExc_MemoryError)) {
    PyErr_Clear();
    return {};
  }
  return already_raised();
}

PyFailure with_argument_prefix(PyFailure failure, std::string_view parameter) {
  std::string prefix = "argument '";
  prefix += parameter;
  prefix += "': ";
  if (failure.is_deferred_) {
    // For "params", "'int' object cannot be converted to 'dict'" becomes "argument 'params': 'int'
    // object cannot be converted to 'dict'".
    if (failure.class_ == ErrorClass::TypeError) failure.message_.insert(0, prefix);
    return failure;
  }
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  // Fetching clears the pending exception and hands over its references. Normalizing then makes
  // the value a real instance, whose str() is the message.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  PyRef owned_type = PyRef::steal(type);
  PyRef owned_value = PyRef::steal(value);
  PyRef owned_traceback = PyRef::steal(traceback);
  if (type != PyExc_TypeError || value == nullptr) {
    // Restore takes over all three references, hence the releases; the marker in `failure` is true
    // again.
    PyErr_Restore(owned_type.release(), owned_value.release(), owned_traceback.release());
    return failure;
  }
  PyRef message = PyRef::steal(PyObject_Str(value));
  // Nothing is pending after the fetch, so an error raised by str() here replaces the original.
  if (!message) return PyFailure::raised();
  PyResult<std::string> text = utf8_of(message.get());
  if (!text) return PyFailure::raised();
  return make_type_error(prefix + *text);
}

PyFailure cannot_convert(PyObject* object, WantedType wanted) {
  return cannot_convert(object, wanted_type_name(wanted));
}

PyFailure cannot_convert(PyObject* object, std::string_view class_name) {
  std::string message = "'";
  PyResult<std::string> name =
      text_attribute(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__");
  if (name) {
    message += *name;
  } else {
    // The failed lookup must be cleared before a deferred TypeError is returned, or both would be
    // in flight; an interrupt goes to the caller instead.
    if (!drop_conversion_failure()) return PyFailure::raised();
    message += "<failed to extract type name>";
  }
  message += "' object cannot be converted to '";
  message += class_name;
  message += "'";
  return make_type_error(std::move(message));
}

PyResult<std::string> utf8_of(PyObject* text) {
  // The 3.8 limited API has no PyUnicode_AsUTF8AndSize: go through an encoded bytes copy.
  PyRef encoded = PyRef::steal(PyUnicode_AsUTF8String(text));
  if (!encoded) return already_raised();
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(encoded.get(), &data, &size) != 0) return already_raised();
  // Copies the bytes out, since `data` points into `encoded`, released on return.
  return std::string(data, static_cast<std::size_t>(size));
}

PyResult<std::string> text_attribute(PyObject* object, const char* name) {
  PyRef attribute = PyRef::steal(PyObject_GetAttrString(object, name));
  if (!attribute) return already_raised();
  if (!PyUnicode_Check(attribute.get())) {
    PyErr_Format(PyExc_TypeError, "%s is not a str", name);
    return already_raised();
  }
  return utf8_of(attribute.get());
}

}  // namespace tarn::py
