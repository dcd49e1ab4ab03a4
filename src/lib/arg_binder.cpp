// Argument binding for the methods that take arguments.
#include "lib/arg_binder.h"

#include <string>
#include <utility>
#include <vector>

namespace tarn::py {
namespace {

std::string surplus_message(const Signature& signature, Py_ssize_t given) {
  std::string message(signature.name);
  message += " takes ";
  if (signature.required < signature.parameters.size()) {
    message += "from " + std::to_string(signature.required) + " to ";
  }
  message += std::to_string(signature.parameters.size());
  message += " positional arguments but " + std::to_string(given);
  message += given == 1 ? " was given" : " were given";
  return message;
}

// 'a'  /  'a' and 'b'  /  'a', 'b', and 'c'
std::string missing_message(const Signature& signature,
                            const std::vector<std::string_view>& missing) {
  std::string message(signature.name);
  message += " missing " + std::to_string(missing.size()) + " required positional ";
  message += missing.size() == 1 ? "argument: " : "arguments: ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) {
      if (missing.size() == 2) {
        message += " and ";
      } else {
        message += i + 1 == missing.size() ? ", and " : ", ";
      }
    }
    message += "'";
    message += missing[i];
    message += "'";
  }
  return message;
}

}  // namespace

PyResult<void> bind_arguments(const Signature& signature, PyObject* args, PyObject* kwargs,
                              std::span<PyRef> bound) {
  const std::size_t parameter_count = signature.parameters.size();
  Py_ssize_t given = args == nullptr ? 0 : PyTuple_Size(args);
  if (given < 0) return already_raised();
  if (static_cast<std::size_t>(given) > parameter_count) {
    return std::unexpected(make_type_error(surplus_message(signature, given)));
  }
  for (Py_ssize_t i = 0; i < given; ++i) {
    bound[static_cast<std::size_t>(i)] = PyRef::borrow(PyTuple_GetItem(args, i));
  }

  if (kwargs != nullptr) {
    // Two passes, so an unknown keyword is reported before a clash, whatever the dict order.
    std::vector<std::pair<std::size_t, PyObject*>> keywords;
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &position, &key, &value)) {
      if (!PyUnicode_Check(key)) {
        return std::unexpected(
            make_type_error(std::string(signature.name) + " keywords must be strings"));
      }
      PyResult<std::string> keyword = utf8_of(key);
      if (!keyword) return std::unexpected(keyword.error());
      std::size_t index = 0;
      while (index < parameter_count && signature.parameters[index] != *keyword) ++index;
      if (index == parameter_count) {
        return std::unexpected(make_type_error(std::string(signature.name) +
                                               " got an unexpected keyword argument '" + *keyword +
                                               "'"));
      }
      keywords.emplace_back(index, value);
    }
    for (const auto& [index, keyword_value] : keywords) {
      if (bound[index]) {
        return std::unexpected(make_type_error(std::string(signature.name) +
                                               " got multiple values for argument '" +
                                               std::string(signature.parameters[index]) + "'"));
      }
      bound[index] = PyRef::borrow(keyword_value);
    }
  }

  std::vector<std::string_view> missing;
  for (std::size_t i = 0; i < signature.required; ++i) {
    if (!bound[i]) missing.push_back(signature.parameters[i]);
  }
  if (!missing.empty()) {
    return std::unexpected(make_type_error(missing_message(signature, missing)));
  }
  for (std::size_t i = signature.required; i < parameter_count; ++i) {
    if (bound[i].get() == Py_None) bound[i] = PyRef();
  }
  return {};
}

}  // namespace tarn::py
