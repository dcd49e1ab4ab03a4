// Errors on their way to the interpreter: either already raised by a C-API call, or deferred
// (a class and a message) until the method frame hands them over. Every fallible step in
// src/lib returns PyResult<T>; nothing here throws.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/python.h"

namespace tarn::py {

// The exception classes src/lib raises on its own account. Fatal is FatalEngineError: a
// broken invariant, reported with its message text.
enum class ErrorClass { ValueError, TypeError, RuntimeError, Fatal };

class PyFailure {
 public:
  // The interpreter already holds the exception (a C-API call failed and set it).
  static PyFailure raised() { return PyFailure(); }
  static PyFailure deferred(ErrorClass error_class, std::string message) {
    return PyFailure(error_class, std::move(message));
  }

  // Sets the exception in the interpreter (a no-op for one that is already raised).
  void raise() const;

 private:
  PyFailure() = default;
  PyFailure(ErrorClass error_class, std::string message)
      : is_deferred_(true), class_(error_class), message_(std::move(message)) {}

  friend PyFailure with_argument_prefix(PyFailure failure, std::string_view parameter);

  bool is_deferred_ = false;
  ErrorClass class_ = ErrorClass::RuntimeError;
  std::string message_;
};

template <class T>
using PyResult = std::expected<T, PyFailure>;

[[nodiscard]] inline PyFailure make_value_error(std::string message) {
  return PyFailure::deferred(ErrorClass::ValueError, std::move(message));
}
[[nodiscard]] inline PyFailure make_type_error(std::string message) {
  return PyFailure::deferred(ErrorClass::TypeError, std::move(message));
}
[[nodiscard]] inline PyFailure make_runtime_error(std::string message) {
  return PyFailure::deferred(ErrorClass::RuntimeError, std::move(message));
}
[[nodiscard]] inline PyFailure make_fatal_error(std::string message) {
  return PyFailure::deferred(ErrorClass::Fatal, std::move(message));
}
// Shorthand for returning the interpreter's pending exception from a PyResult function.
[[nodiscard]] inline std::unexpected<PyFailure> already_raised() {
  return std::unexpected(PyFailure::raised());
}

// Clears the pending exception of a failed conversion test, which the next test replaces. One
// that is not an ordinary conversion failure (an interrupt, an exit, exhausted memory: anything
// not derived from Exception, and MemoryError) stays pending and comes back as the failure, so
// it reaches the caller unchanged. REQUIRES: an exception is pending.
[[nodiscard]] PyResult<void> drop_conversion_failure();

// An argument's conversion error as the caller sees it: exactly a TypeError (no subclass) gets
// "argument '<parameter>': " in front; anything else (OverflowError, UnicodeEncodeError) is
// returned unchanged.
[[nodiscard]] PyFailure with_argument_prefix(PyFailure failure, std::string_view parameter);

// The wanted types named by the conversion-failure form.
enum class WantedType { Text, Dict, Sequence };

// "'<type qualname>' object cannot be converted to '<wanted>'", the TypeError for every
// refused argument or dict key type.
[[nodiscard]] PyFailure cannot_convert(PyObject* object, WantedType wanted);
// The same form naming a class (a method called on a receiver of another type).
[[nodiscard]] PyFailure cannot_convert(PyObject* object, std::string_view class_name);

// Reads a str as UTF-8 (embedded NULs kept). Fails with the interpreter's UnicodeEncodeError
// for a lone surrogate. REQUIRES: `text` is a str or str subclass.
[[nodiscard]] PyResult<std::string> utf8_of(PyObject* text);

// The text of an attribute that should be a str (a type's __name__ or __qualname__).
[[nodiscard]] PyResult<std::string> text_attribute(PyObject* object, const char* name);

}  // namespace tarn::py
