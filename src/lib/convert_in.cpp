// Python objects to values: query parameters and the property dicts of the direct methods.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lib/convert.h"

#include "base/stack_headroom.h"

namespace tarn::py {
namespace {

// Walks one argument. Holds the containers being converted (innermost last), which bounds the
// nesting and catches a list or dict that contains itself before the stack runs out.
class InboundConverter {
 public:
  PyResult<Value> convert(PyObject* object);
  // Calls `insert(key object, key text, value)` for each entry of a dict, in the dict's own
  // order.
  template <class Insert>
  PyResult<void> for_each_entry(PyObject* dict, Insert&& insert);
  PyResult<ValueMap> map_of(PyObject* dict);

 private:
  PyResult<Value> convert_list(PyObject* list);
  PyResult<Value> convert_dict(PyObject* dict);
  PyResult<void> enter(PyObject* container, const char* kind);
  PyResult<std::string> key_text(PyObject* key);

  std::vector<PyObject*> open_containers_;
  // The texts of the first few exact-str keys met, by object: the dicts of one list usually
  // share their key objects, and a str never changes. Each is held, so its address cannot be
  // reused by another object while the conversion runs.
  static constexpr std::size_t kRememberedKeys = 16;
  std::vector<std::pair<PyRef, std::string>> key_texts_;
};

// Pops the innermost open container on every path out of a container's conversion.
class OpenContainer {
 public:
  explicit OpenContainer(std::vector<PyObject*>& open) : open_(open) {}
  ~OpenContainer() { open_.pop_back(); }
  OpenContainer(const OpenContainer&) = delete;
  OpenContainer& operator=(const OpenContainer&) = delete;

 private:
  std::vector<PyObject*>& open_;
};

PyFailure unsupported_type(PyObject* object) {
  PyResult<std::string> name =
      text_attribute(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__");
  if (!name) return name.error();
  return make_type_error("Unsupported type: " + *name);
}

// Whether the type's attribute is one of `wanted`; false when it cannot be read as a str.
PyResult<bool> text_attribute_is(PyObject* type, const char* attribute,
                                 std::initializer_list<std::string_view> wanted) {
  PyResult<std::string> text = text_attribute(type, attribute);
  if (!text) {
    if (PyResult<void> dropped = drop_conversion_failure(); !dropped) {
      return std::unexpected(dropped.error());
    }
    return false;
  }
  return std::find(wanted.begin(), wanted.end(), *text) != wanted.end();
}

// The tests below answer none when the object is not of their kind. The exception of a failed
// test is dropped, unless it is not a conversion failure (drop_conversion_failure).
template <class T>
PyResult<std::optional<T>> failed_test() {
  if (PyResult<void> dropped = drop_conversion_failure(); !dropped) {
    return std::unexpected(dropped.error());
  }
  return std::nullopt;
}

// A numpy boolean scalar, recognised by its type's module and name (numpy is not a
// dependency), read through the type's __bool__, which must return a bool.
PyResult<std::optional<bool>> numpy_bool(PyObject* object) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
  PyResult<bool> numpy_module = text_attribute_is(type, "__module__", {"numpy"});
  if (!numpy_module) return std::unexpected(numpy_module.error());
  if (!*numpy_module) return std::nullopt;
  PyResult<bool> bool_name = text_attribute_is(type, "__name__", {"bool_", "bool"});
  if (!bool_name) return std::unexpected(bool_name.error());
  if (!*bool_name) return std::nullopt;
  PyRef method = PyRef::steal(PyObject_GetAttrString(type, "__bool__"));
  if (!method) return failed_test<bool>();
  PyRef result = PyRef::steal(PyObject_CallFunctionObjArgs(method.get(), object, nullptr));
  if (!result) return failed_test<bool>();
  if (!PyBool_Check(result.get())) return std::nullopt;
  return result.get() == Py_True;
}

// An int or int subclass directly, anything else through __index__; none when it does not
// fit in 64 bits or has no __index__.
PyResult<std::optional<std::int64_t>> integer_of(PyObject* object) {
  PyRef index;
  if (!PyLong_Check(object)) {
    index = PyRef::steal(PyNumber_Index(object));
    if (!index) return failed_test<std::int64_t>();
    object = index.get();
  }
  long long value = PyLong_AsLongLong(object);
  if (value == -1 && PyErr_Occurred()) return failed_test<std::int64_t>();
  return static_cast<std::int64_t>(value);
}

PyResult<std::optional<double>> float_of(PyObject* object) {
  double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) return failed_test<double>();
  return value;
}

// A str's value; none when it does not encode to UTF-8 (a lone surrogate).
PyResult<std::optional<Value>> text_value(PyObject* object) {
  PyResult<std::string> text = utf8_of(object);
  if (!text) return failed_test<Value>();
  return Value::string(std::move(*text));
}

// Turns a test's answer into the converted value, a failure to pass on, or none.
template <class T, class Make>
std::optional<PyResult<Value>> decided(PyResult<std::optional<T>> answer, Make&& make) {
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return std::nullopt;
  return make(std::move(**answer));
}

const auto as_integer = [](std::int64_t integer) { return Value::integer(integer); };
const auto as_float = [](double number) { return Value::floating(number); };
const auto as_boolean = [](bool truth) { return Value::boolean(truth); };
const auto as_is = [](Value value) { return value; };

PyResult<Value> InboundConverter::convert(PyObject* object) {
  // Exact built-in types first: the ordered tests below would reach the same answer for them,
  // only more slowly.
  if (object == Py_None) return Value::null();
  if (PyBool_Check(object)) return Value::boolean(object == Py_True);
  if (PyLong_CheckExact(object)) {
    if (auto value = decided(integer_of(object), as_integer)) return std::move(*value);
  } else if (PyFloat_CheckExact(object)) {
    return Value::floating(PyFloat_AsDouble(object));
  } else if (PyUnicode_CheckExact(object)) {
    if (auto value = decided(text_value(object), as_is)) return std::move(*value);
    return std::unexpected(unsupported_type(object));
  } else if (PyList_CheckExact(object)) {
    return convert_list(object);
  } else if (PyDict_CheckExact(object)) {
    return convert_dict(object);
  } else {
    if (auto value = decided(numpy_bool(object), as_boolean)) return std::move(*value);
    if (auto value = decided(integer_of(object), as_integer)) return std::move(*value);
  }
  if (auto value = decided(float_of(object), as_float)) return std::move(*value);
  if (PyUnicode_Check(object)) {
    if (auto value = decided(text_value(object), as_is)) return std::move(*value);
  }
  if (PyList_Check(object)) return convert_list(object);
  if (PyDict_Check(object)) return convert_dict(object);
  return std::unexpected(unsupported_type(object));
}

PyResult<void> InboundConverter::enter(PyObject* container, const char* kind) {
  if (std::find(open_containers_.begin(), open_containers_.end(), container) !=
      open_containers_.end()) {
    return std::unexpected(
        make_type_error(std::string("Unsupported value: a ") + kind + " that contains itself"));
  }
  if (open_containers_.size() >= kMaxConversionDepth) {
    return std::unexpected(make_type_error("Unsupported value: nested deeper than " +
                                           std::to_string(kMaxConversionDepth) + " levels"));
  }
  if (stack_nearly_exhausted()) {
    return std::unexpected(
        make_type_error("Unsupported value: nested too deeply for this "
                        "thread's stack"));
  }
  open_containers_.push_back(container);
  return {};
}

PyResult<Value> InboundConverter::convert_list(PyObject* list) {
  if (PyResult<void> entered = enter(list, "list"); !entered) {
    return std::unexpected(entered.error());
  }
  OpenContainer open(open_containers_);
  const Py_ssize_t initial_length = PyList_Size(list);
  std::vector<Value> items;
  items.reserve(static_cast<std::size_t>(initial_length));
  // Read to the starting length at most: an item's conversion may grow or shrink the list.
  for (Py_ssize_t i = 0; i < std::min(initial_length, PyList_Size(list)); ++i) {
    PyRef item = PyRef::borrow(PyList_GetItem(list, i));
    if (!item) return already_raised();
    PyResult<Value> value = convert(item.get());
    if (!value) return std::unexpected(value.error());
    items.push_back(std::move(*value));
  }
  return Value::list(std::move(items));
}

// The keys of `dict` in its order, each held, so that none can be freed and its address
// reused by a new key while the dict is converted.
std::vector<PyRef> keys_of(PyObject* dict) {
  std::vector<PyRef> keys;
  keys.reserve(static_cast<std::size_t>(PyDict_Size(dict)));
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(dict, &position, &key, &value)) keys.push_back(PyRef::borrow(key));
  return keys;
}

// Whether `dict` holds exactly `keys`, in that order.
bool holds_exactly(PyObject* dict, const std::vector<PyRef>& keys) {
  if (PyDict_Size(dict) != static_cast<Py_ssize_t>(keys.size())) return false;
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  for (const PyRef& expected : keys) {
    if (!PyDict_Next(dict, &position, &key, &value) || key != expected.get()) return false;
  }
  return true;
}

template <class Insert>
PyResult<void> InboundConverter::for_each_entry(PyObject* dict, Insert&& insert) {
  if (PyResult<void> entered = enter(dict, "dict"); !entered) return entered;
  OpenContainer open(open_containers_);
  // A value's conversion runs Python code that may change the dict. The size is checked after
  // each value; the keys must stay the ones the conversion started from, in their order, also
  // when one is removed and another added.
  const std::vector<PyRef> keys = keys_of(dict);
  const auto keys_changed = [] {
    return std::unexpected(make_fatal_error("dictionary keys changed during iteration"));
  };
  std::size_t read = 0;
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* borrowed_value = nullptr;
  // PyDict_Next reads the dict's own storage, so a subclass's overridden methods are not used.
  while (PyDict_Next(dict, &position, &key, &borrowed_value)) {
    if (read == keys.size() || key != keys[read].get()) return keys_changed();
    ++read;
    PyRef item = PyRef::borrow(borrowed_value);
    if (!PyUnicode_Check(key)) return std::unexpected(cannot_convert(key, WantedType::Text));
    PyResult<std::string> key_text = this->key_text(key);
    if (!key_text) return std::unexpected(key_text.error());
    PyResult<Value> value = convert(item.get());
    if (!value) return std::unexpected(value.error());
    if (PyDict_Size(dict) != static_cast<Py_ssize_t>(keys.size())) {
      return std::unexpected(make_fatal_error("dictionary changed size during iteration"));
    }
    insert(key, std::move(*key_text), std::move(*value));
  }
  if (read != keys.size() || !holds_exactly(dict, keys)) return keys_changed();
  return {};
}

PyResult<std::string> InboundConverter::key_text(PyObject* key) {
  if (!PyUnicode_CheckExact(key)) return utf8_of(key);
  for (const auto& [known, text] : key_texts_) {
    if (known.get() == key) return text;
  }
  PyResult<std::string> text = utf8_of(key);
  if (text && key_texts_.size() < kRememberedKeys)
    key_texts_.emplace_back(PyRef::borrow(key), *text);
  return text;
}

// The entries of `dict` as a map. Distinct str objects of a dict have distinct texts, so when
// every key is a plain str the map is built without looking each key up first; a str subclass
// may compare its own way, so its text may repeat another key's, the later value then winning.
PyResult<ValueMap> InboundConverter::map_of(PyObject* dict) {
  std::vector<ValueMap::Entry> entries;
  entries.reserve(static_cast<std::size_t>(PyDict_Size(dict)));
  bool plain_keys = true;
  PyResult<void> filled = for_each_entry(dict, [&](PyObject* key, std::string text, Value value) {
    plain_keys = plain_keys && PyUnicode_CheckExact(key);
    entries.emplace_back(std::move(text), std::move(value));
  });
  if (!filled) return std::unexpected(filled.error());
  if (plain_keys) return ValueMap::from_distinct(std::move(entries));
  ValueMap map;
  map.reserve(entries.size());
  for (auto& [key, value] : entries) map.insert_or_assign(std::move(key), std::move(value));
  return map;
}

PyResult<Value> InboundConverter::convert_dict(PyObject* dict) {
  PyResult<ValueMap> map = map_of(dict);
  if (!map) return std::unexpected(map.error());
  return Value::map(std::move(*map));
}

}  // namespace

PyResult<Value> value_from_python(PyObject* object) {
  InboundConverter converter;
  return converter.convert(object);
}

PyResult<ParameterMap> parameters_from_dict(PyObject* dict) {
  InboundConverter converter;
  ParameterMap parameters;
  PyResult<void> filled =
      converter.for_each_entry(dict, [&](PyObject*, std::string key, Value value) {
        parameters.insert_or_assign(std::move(key), std::move(value));
      });
  if (!filled) return std::unexpected(filled.error());
  return parameters;
}

PyResult<PropertyMap> properties_from_dict(PyObject* dict) {
  InboundConverter converter;
  PyResult<ValueMap> map = converter.map_of(dict);
  if (!map) return std::unexpected(map.error());
  return value_map_to_property_map(std::move(*map));
}

}  // namespace tarn::py
