// Graph.create_node and Graph.create_relationship: filling the store without a query. Every
// argument is converted before the store is touched, so a refused argument changes nothing.
// A plain properties dict is encoded straight into its stored form (plain_properties.h), and
// a type or label text met before is found by its str object; anything else takes the general
// conversion, which gives the same record or the error.
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/arg_binder.h"
#include "lib/convert.h"
#include "lib/engine_errors.h"
#include "lib/graph_object.h"
#include "lib/guard.h"
#include "lib/plain_properties.h"
#include "lib/py_ref.h"

namespace tarn::py {
namespace {

constexpr std::string_view kCreateNodeParameters[] = {"labels", "properties"};
const Signature kCreateNodeSignature{"Graph.create_node()", kCreateNodeParameters, 1};
constexpr std::string_view kCreateRelationshipParameters[] = {"from_id", "to_id", "rel_type",
                                                              "properties"};
const Signature kCreateRelationshipSignature{"Graph.create_relationship()",
                                             kCreateRelationshipParameters, 3};

PyResult<std::vector<std::string>> labels_from_python(PyObject* labels) {
  if (PyUnicode_Check(labels)) {
    return std::unexpected(make_type_error("a str is not accepted as a sequence of labels"));
  }
  if (!PySequence_Check(labels)) {
    return std::unexpected(cannot_convert(labels, WantedType::Sequence));
  }
  PyRef iterator = PyRef::steal(PyObject_GetIter(labels));
  if (!iterator) return already_raised();
  std::vector<std::string> texts;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    if (!PyUnicode_Check(item.get())) {
      return std::unexpected(cannot_convert(item.get(), WantedType::Text));
    }
    PyResult<std::string> text = utf8_of(item.get());
    if (!text) return std::unexpected(text.error());
    texts.push_back(std::move(*text));
  }
  if (PyErr_Occurred()) return already_raised();
  return texts;
}

// The codes of a list or tuple of labels (exact str objects, at most as many as are remembered)
// that this graph has met before, or none: the caller then converts the labels.
struct KnownLabels {
  std::array<LabelCode, 4> codes;
  std::size_t count = 0;
};

bool exact_list_or_tuple(PyObject* labels) {
  return PyList_CheckExact(labels) || PyTuple_CheckExact(labels);
}

// REQUIRES: exact_list_or_tuple(labels). A borrowed item.
PyObject* label_item(PyObject* labels, Py_ssize_t i) {
  return PyList_CheckExact(labels) ? PyList_GetItem(labels, i) : PyTuple_GetItem(labels, i);
}

std::optional<KnownLabels> known_labels(PyObject* labels, const TextCodes<LabelCode, 4>& known) {
  if (!exact_list_or_tuple(labels)) return std::nullopt;
  const Py_ssize_t size = PyList_CheckExact(labels) ? PyList_Size(labels) : PyTuple_Size(labels);
  KnownLabels found;
  if (size < 0 || static_cast<std::size_t>(size) > found.codes.size()) return std::nullopt;
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = label_item(labels, i);
    if (item == nullptr || !PyUnicode_CheckExact(item)) return std::nullopt;
    const std::optional<LabelCode> code = known.find(item);
    if (!code) return std::nullopt;
    found.codes[found.count++] = *code;
  }
  return found;
}

// Remembers the codes of labels just converted from `labels` (no Python code ran since, so an
// exact list or tuple still holds the objects the texts came from).
void remember_labels(PyObject* labels, const std::vector<std::string>& texts,
                     const GraphStorage& storage, TextCodes<LabelCode, 4>& known) {
  if (!exact_list_or_tuple(labels)) return;
  const Py_ssize_t size = PyList_CheckExact(labels) ? PyList_Size(labels) : PyTuple_Size(labels);
  if (size < 0 || static_cast<std::size_t>(size) != texts.size()) return;
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = label_item(labels, i);
    if (item == nullptr || !PyUnicode_CheckExact(item)) continue;
    const std::string& text = texts[static_cast<std::size_t>(i)];
    if (std::optional<LabelCode> code = storage.find_label(text)) known.remember(item, text, *code);
  }
}

// The type test of a properties argument; the conversion itself follows separately, and its
// errors carry no argument prefix.
PyResult<void> check_properties(PyObject* properties) {
  if (properties != nullptr && !PyDict_Check(properties)) {
    return std::unexpected(
        with_argument_prefix(cannot_convert(properties, WantedType::Dict), "properties"));
  }
  return {};
}

PyResult<PropertyMap> convert_properties(PyObject* properties) {
  if (properties == nullptr) return PropertyMap();
  return properties_from_dict(properties);
}

PyResult<std::uint64_t> id_from_python(PyObject* object, std::string_view parameter) {
  PyRef index;
  if (!PyLong_Check(object)) {
    index = PyRef::steal(PyNumber_Index(object));
    if (!index) return std::unexpected(with_argument_prefix(PyFailure::raised(), parameter));
    object = index.get();
  }
  unsigned long long value = PyLong_AsUnsignedLongLong(object);
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    return std::unexpected(with_argument_prefix(PyFailure::raised(), parameter));
  }
  return static_cast<std::uint64_t>(value);
}

PyResult<std::string> text_argument(PyObject* object, std::string_view parameter) {
  if (!PyUnicode_Check(object)) {
    return std::unexpected(
        with_argument_prefix(cannot_convert(object, WantedType::Text), parameter));
  }
  return utf8_of(object);
}

// The signed form makes an int of one digit without the unsigned form's count of digits.
PyObject* checked_id(std::uint64_t id) {
  if (id <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
    return PyLong_FromLongLong(static_cast<long long>(id));
  }
  return PyLong_FromUnsignedLongLong(id);
}

}  // namespace

PyObject* graph_create_node(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyObject* bound[2];
    if (auto binding = bind_arguments(kCreateNodeSignature, args, nargs, kwnames, bound);
        !binding) {
      return std::unexpected(binding.error());
    }
    PyResult<Borrow> borrow = borrow_graph_mut(self);
    if (!borrow) return std::unexpected(borrow.error());
    GraphObject& graph = as_graph(self);
    const std::optional<KnownLabels> known = known_labels(bound[0], graph.codes.labels);
    PyResult<std::vector<std::string>> labels;
    if (!known) {
      labels = labels_from_python(bound[0]);
      if (!labels) return std::unexpected(with_argument_prefix(labels.error(), "labels"));
    }
    if (auto checked = check_properties(bound[1]); !checked) {
      return std::unexpected(checked.error());
    }
    std::optional<PropertyBlock> block =
        bound[1] ? plain_property_block(bound[1], graph.storage, graph.codes.property_keys)
                 : PropertyBlock();
    Result<NodeId> id;
    if (block && known) {
      id = graph.storage.insert_encoded_node(std::span(known->codes.data(), known->count),
                                             std::move(*block));
    } else if (block) {
      id = graph.storage.insert_encoded_node(*labels, std::move(*block));
      remember_labels(bound[0], *labels, graph.storage, graph.codes.labels);
    } else {
      if (known) {
        // The texts themselves, read before any Python code can run, as when they were unknown.
        labels = labels_from_python(bound[0]);
        if (!labels) return std::unexpected(with_argument_prefix(labels.error(), "labels"));
      }
      PyResult<PropertyMap> properties = convert_properties(bound[1]);
      if (!properties) return std::unexpected(properties.error());
      id = graph.storage.insert_node(*labels, std::move(*properties));
    }
    // The store refuses a node only when it has no slot left: a broken limit, not bad input.
    if (!id) return std::unexpected(make_fatal_error(id.error().text()));
    PyObject* result = checked_id(*id);
    if (result == nullptr) return already_raised();
    return result;
  });
}

PyObject* graph_create_relationship(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  return guarded([&]() -> PyResult<PyObject*> {
    PyObject* bound[4];
    if (auto binding = bind_arguments(kCreateRelationshipSignature, args, nargs, kwnames, bound);
        !binding) {
      return std::unexpected(binding.error());
    }
    PyResult<Borrow> borrow = borrow_graph_mut(self);
    if (!borrow) return std::unexpected(borrow.error());
    PyResult<std::uint64_t> from_id = id_from_python(bound[0], "from_id");
    if (!from_id) return std::unexpected(from_id.error());
    PyResult<std::uint64_t> to_id = id_from_python(bound[1], "to_id");
    if (!to_id) return std::unexpected(to_id.error());
    GraphObject& graph = as_graph(self);
    GraphStorage& storage = graph.storage;
    PyObject* type_object = bound[2];
    const std::optional<TypeCode> known_type =
        PyUnicode_CheckExact(type_object) ? graph.codes.types.find(type_object) : std::nullopt;
    PyResult<std::string> rel_type;
    if (!known_type) {
      rel_type = text_argument(type_object, "rel_type");
      if (!rel_type) return std::unexpected(rel_type.error());
    }
    if (auto checked = check_properties(bound[3]); !checked) {
      return std::unexpected(checked.error());
    }
    // Absent ends take the general road, which refuses them without interning a key.
    std::optional<PropertyBlock> block;
    if (!bound[3]) {
      block = PropertyBlock();
    } else if (storage.contains_node(*from_id) && storage.contains_node(*to_id)) {
      block = plain_property_block(bound[3], storage, graph.codes.property_keys);
    }
    Result<RelationshipId> id;
    if (block && known_type) {
      id = storage.insert_encoded_relationship(*from_id, *to_id, *known_type, std::move(*block));
    } else if (block) {
      id = storage.insert_encoded_relationship(*from_id, *to_id, *rel_type, std::move(*block));
    } else {
      PyResult<PropertyMap> properties = convert_properties(bound[3]);
      if (!properties) return std::unexpected(properties.error());
      id = storage.insert_relationship(*from_id, *to_id,
                                       known_type ? storage.type_name(*known_type) : *rel_type,
                                       std::move(*properties));
    }
    if (id && !known_type) {
      if (std::optional<TypeCode> code = storage.find_type(*rel_type)) {
        graph.codes.types.remember(type_object, *rel_type, *code);
      }
    }
    if (!id) return std::unexpected(engine_failure(EngineCall::CreateRelationship, id.error()));
    PyObject* result = checked_id(*id);
    if (result == nullptr) return already_raised();
    return result;
  });
}

}  // namespace tarn::py
