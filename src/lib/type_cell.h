// TypeCell: the process-wide cell of one class's type object, built from its type description
// on first need under the interpreter lock and kept until the process ends.
#pragma once

#include <string_view>

#include "lib/py_error.h"
#include "lib/python.h"

namespace tarn::py {

class TypeCell {
 public:
  // `type_spec` must outlive the cell (a static in the class's file).
  TypeCell(PyType_Spec& type_spec, std::string_view class_name)
      : type_spec_(type_spec), class_name_(class_name) {}
  TypeCell(const TypeCell&) = delete;
  TypeCell& operator=(const TypeCell&) = delete;

  // During module initialisation: a refusal by the interpreter becomes RuntimeError
  // "An error occurred while initializing class <name>" with the refusal as __cause__.
  [[nodiscard]] PyResult<PyTypeObject*> build_for_import();
  // Everywhere else: a refusal is printed to standard error and becomes the fatal error
  // "failed to create type object for <name>". Inline, as every method call and every row an
  // iterator gives asks for its type.
  [[nodiscard]] PyResult<PyTypeObject*> get() {
    if (type_ != nullptr) return type_;
    return build_on_demand();
  }

 private:
  PyResult<PyTypeObject*> build_on_demand();

  PyType_Spec& type_spec_;
  std::string_view class_name_;
  PyTypeObject* type_ = nullptr;
};

}  // namespace tarn::py
