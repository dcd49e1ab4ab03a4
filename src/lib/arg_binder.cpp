// Argument binding for the methods that take arguments.
#include "lib/arg_binder.h"

#include <string>
#include <utility>
#include <vector>

namespace tarn::py {
namespace {

// Matches the arguments of one call to the parameters of a signature and leaves borrowed pointers
// in the caller's slots. Both public overloads bring their call form to one shape, an array of
// positional arguments and a list of name and value pairs, and hand it to bind, which does the
// matching and checking. The message helpers build only the text, which bind wraps in a TypeError.
// No reference is taken here, so a filled slot is good only while the call's own arguments live.
std::string surplus_message(const Signature& signature, Py_ssize_t given) {
  std::string message(signature.name);
  message += " takes ";
  // With optional parameters the limit is a range: 1 required of 3, with 4 given, reads "takes
  // from 1 to 3 positional arguments but 4 were given".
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

// Both pointers are borrowed from the call, and `name` is not known to be a str until bind has
// checked it.
struct Keyword {
  PyObject* name;
  PyObject* value;
};

// The binding itself, over the positional arguments and the keywords in the order given.
PyResult<void> bind(const Signature& signature, PyObject* const* positional, Py_ssize_t given,
                    std::span<const Keyword> keywords, std::span<PyObject*> bound) {
  const std::size_t parameter_count = signature.parameters.size();
  // Must come before the copy below, which stops at the last parameter and would silently drop the
  // surplus.
  if (static_cast<std::size_t>(given) > parameter_count) {
    return std::unexpected(make_type_error(surplus_message(signature, given)));
  }
  // Writes every slot, so the caller need not clear them; the later steps read null as "not
  // given".
  for (std::size_t i = 0; i < parameter_count; ++i) {
    bound[i] = i < static_cast<std::size_t>(given) ? positional[i] : nullptr;
  }

  if (!keywords.empty()) {
    // Two passes, so an unknown keyword is reported before a clash, whatever the order given.
    std::vector<std::size_t> indexes;
    for (const Keyword& keyword : keywords) {
      if (!PyUnicode_Check(keyword.name)) {
        return std::unexpected(
            make_type_error(std::string(signature.name) + " keywords must be strings"));
      }
      PyResult<std::string> text = utf8_of(keyword.name);
      if (!text) return std::unexpected(text.error());
      std::size_t index = 0;
      while (index < parameter_count && signature.parameters[index] != *text) ++index;
      if (index == parameter_count) {
        return std::unexpected(make_type_error(
            std::string(signature.name) + " got an unexpected keyword argument '" + *text + "'"));
      }
      indexes.push_back(index);
    }
    // The first pass pushed one index per keyword or returned, so indexes[k] belongs to
    // keywords[k].
    for (std::size_t k = 0; k < keywords.size(); ++k) {
      const std::size_t index = indexes[k];
      // The slot may hold a positional argument or an earlier keyword of the same text.
      if (bound[index] != nullptr) {
        return std::unexpected(make_type_error(std::string(signature.name) +
                                               " got multiple values for argument '" +
                                               std::string(signature.parameters[index]) + "'"));
      }
      bound[index] = keywords[k].value;
    }
  }

  // The list of names is built only once a gap is found, and starts at that gap since the slots
  // before it are filled.
  for (std::size_t i = 0; i < signature.required; ++i) {
    if (bound[i] != nullptr) continue;
    std::vector<std::string_view> missing;
    for (std::size_t j = i; j < signature.required; ++j) {
      if (bound[j] == nullptr) missing.push_back(signature.parameters[j]);
    }
    return std::unexpected(make_type_error(missing_message(signature, missing)));
  }
  // Starts after the required parameters, so a None given for one of those stays an argument. Runs
  // last, so an optional parameter given as None and again by keyword still clashes.
  for (std::size_t i = signature.required; i < parameter_count; ++i) {
    if (bound[i] == Py_None) bound[i] = nullptr;
  }
  return {};
}

}  // namespace

PyResult<void> bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames, std::span<PyObject*> bound) {
  if (kwnames == nullptr) return bind(signature, args, nargs, {}, bound);
  const Py_ssize_t named = PyTuple_Size(kwnames);
  if (named < 0) return already_raised();
  std::vector<Keyword> keywords;
  keywords.reserve(static_cast<std::size_t>(named));
  for (Py_ssize_t i = 0; i < named; ++i) {
    // Keyword values follow the positional ones: with nargs 2, the first name's value is args[2].
    keywords.push_back(Keyword{PyTuple_GetItem(kwnames, i), args[nargs + i]});
  }
  return bind(signature, args, nargs, keywords, bound);
}

PyResult<void> bind_arguments(const Signature& signature, PyObject* args, PyObject* kwargs,
                              std::span<PyObject*> bound) {
  const Py_ssize_t given = args == nullptr ? 0 : PyTuple_Size(args);
  if (given < 0) return already_raised();
  std::vector<PyObject*> positional;
  for (Py_ssize_t i = 0; i < given; ++i) positional.push_back(PyTuple_GetItem(args, i));
  std::vector<Keyword> keywords;
  if (kwargs != nullptr) {
    // PyDict_Next keeps its place in `position`, which must start at 0.
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &position, &key, &value)) keywords.push_back(Keyword{key, value});
  }
  return bind(signature, positional.data(), given, keywords, bound);
}

}  // namespace tarn::py
