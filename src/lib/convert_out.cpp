// Values to Python objects: the external data format of results.
#include <string>

#include "lib/outbound_converter.h"

#include "base/stack_headroom.h"
#include "lib/convert.h"

namespace tarn::py {

// The fixed keys and tags of the "_type" dicts, made once and kept for the process (interned,
// so reading a row allocates no key strings).
struct TaggedDictKeys {
  PyObject* type;
  PyObject* id;
  PyObject* labels;
  PyObject* properties;
  PyObject* start;
  PyObject* end;
  // Holds the text "type", the key for a relationship's own type; the `type` field above holds
  // "_type", the key that tells the kinds of dict apart.
  PyObject* rel_type;
  PyObject* nodes;
  PyObject* relationships;
  PyObject* months;
  PyObject* days;
  PyObject* seconds;
  PyObject* nanoseconds;
  PyObject* dimensions;
  PyObject* data;
  // The tags are the values stored under "_type", not keys.
  PyObject* node_tag;
  PyObject* relationship_tag;
  PyObject* path_tag;
  PyObject* duration_tag;
  PyObject* vector_tag;
};

namespace {

// Fills the cache on the first call that succeeds and hands out the same address from then on, so
// a converter may keep the pointer.
PyResult<const TaggedDictKeys*> keys() {
  static TaggedDictKeys cached{};
  static bool ready = false;
  if (ready) return &cached;
  PyObject** slots[] = {&cached.type,
                        &cached.id,
                        &cached.labels,
                        &cached.properties,
                        &cached.start,
                        &cached.end,
                        &cached.rel_type,
                        &cached.nodes,
                        &cached.relationships,
                        &cached.months,
                        &cached.days,
                        &cached.seconds,
                        &cached.nanoseconds,
                        &cached.dimensions,
                        &cached.data,
                        &cached.node_tag,
                        &cached.relationship_tag,
                        &cached.path_tag,
                        &cached.duration_tag,
                        &cached.vector_tag};
  // Paired with `slots` by position: texts[6], "type", goes to rel_type. The assertion compares
  // only the lengths, so a new key must be put at the same place in both arrays.
  const char* texts[] = {"_type", "id",           "labels",      "properties",    "start",
                         "end",   "type",         "nodes",       "relationships", "months",
                         "days",  "seconds",      "nanoseconds", "dimensions",    "data",
                         "Node",  "Relationship", "Path",        "Duration",      "Vector"};
  static_assert(std::size(slots) == std::size(texts));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    // If an earlier call failed part way, the strings it made are kept and only the empty slots
    // are tried again.
    if (*slots[i] == nullptr) {
      *slots[i] = PyUnicode_InternFromString(texts[i]);
      if (*slots[i] == nullptr) return already_raised();
    }
  }
  ready = true;
  return &cached;
}

// Takes over the new reference a C API call returned; null means that the call failed and left its
// exception set.
PyResult<PyRef> checked(PyObject* object) {
  if (object == nullptr) return already_raised();
  return PyRef::steal(object);
}

// Sets dict[key] = value; `value` is a fresh object or the pending error of making it.
PyResult<void> set_item(PyObject* dict, PyObject* key, PyResult<PyRef> value) {
  // Taking the result unopened lets callers pass a conversion straight in, and its error comes out
  // here with the dict untouched.
  if (!value) return std::unexpected(value.error());
  // PyDict_SetItem takes references of its own, so the cached keys stay owned by the cache and
  // `value` still owns its object.
  if (PyDict_SetItem(dict, key, value->get()) != 0) return already_raised();
  return {};
}

// Counts one level of nesting for the life of a container's conversion.
class Nesting {
 public:
  // Counts first and then binds the reference, so the outermost container sees a depth of 1.
  explicit Nesting(std::size_t& depth) : depth_(++depth) {}
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  // Exactly kMaxConversionDepth levels are allowed and the next one is refused. The stack is
  // tested as well, because a thread with a small stack may run short before that depth.
  bool too_deep() const { return depth_ > kMaxConversionDepth || stack_nearly_exhausted(); }
  std::size_t depth() const { return depth_; }

 private:
  std::size_t& depth_;
};

// Works out which limit was hit from the depth alone: a depth within the bound means that the
// stack test refused the value.
PyFailure too_deep(const Nesting& nesting) {
  if (nesting.depth() <= kMaxConversionDepth) {
    return make_runtime_error("Unsupported value: nested too deeply for this thread's stack");
  }
  return make_runtime_error("Unsupported value: nested deeper than " +
                            std::to_string(kMaxConversionDepth) + " levels");
}

}  // namespace

// Dates and times leave as their user text; nothing turns them back on the way in.
template <class Payload>
PyResult<PyRef> OutboundConverter::temporal_text(void (*append)(std::string&, const Payload&),
                                                 const Payload& value) {
  // The buffer is a member reused from one value to the next, so the previous text has to go
  // first.
  text_buffer_.clear();
  append(text_buffer_, value);
  return text_to_python(text_buffer_);
}

PyResult<PyRef> OutboundConverter::convert(const Value& value) {
  // Fetched once per converter, before the switch, because the helpers for tagged dicts read keys_
  // without testing it.
  if (keys_ == nullptr) {
    PyResult<const TaggedDictKeys*> made = keys();
    if (!made) return std::unexpected(made.error());
    keys_ = *made;
  }
  switch (value.kind()) {
    case ValueKind::Null:
      // None, True and False are shared objects, so a reference is added for the result; callers
      // such as list() give the result's reference away.
      return PyRef::borrow(Py_None);
    case ValueKind::Boolean:
      return PyRef::borrow(*value.as_boolean() ? Py_True : Py_False);
    case ValueKind::Integer:
      return checked(PyLong_FromLongLong(*value.as_integer()));
    case ValueKind::Float:
      return checked(PyFloat_FromDouble(*value.as_float()));
    case ValueKind::String:
      return text_to_python(*value.as_string());
    case ValueKind::List:
      return list(*value.as_list());
    case ValueKind::Map:
      return map(*value.as_map());
    case ValueKind::Node:
      return node(*value.as_node());
    case ValueKind::Relationship:
      return relationship(*value.as_relationship());
    case ValueKind::Path:
      return path(*value.as_path());
    case ValueKind::Date:
      return temporal_text(append_date_value, *value.as_date());
    case ValueKind::Time:
      return temporal_text(append_time_value, *value.as_time());
    case ValueKind::LocalTime:
      return temporal_text(append_local_time_value, *value.as_local_time());
    case ValueKind::DateTime:
      return temporal_text(append_datetime_value, *value.as_datetime());
    case ValueKind::LocalDateTime:
      return temporal_text(append_local_datetime_value, *value.as_local_datetime());
    case ValueKind::Duration:
      return duration(*value.as_duration());
    case ValueKind::ExtendedDate:
      return temporal_text(append_extended_date_value, *value.as_extended_date());
    case ValueKind::ExtendedLocalDateTime:
      return temporal_text(append_extended_local_datetime_value,
                           *value.as_extended_local_datetime());
    case ValueKind::Vector:
      return vector(*value.as_vector());
  }
  // Reached only when the kind matches none of the cases, each of which returns.
  return std::unexpected(make_fatal_error("value of an unknown kind"));
}

// Recurses through convert for the items, with one level counted for the list itself; the level is
// given back on every return.
PyResult<PyRef> OutboundConverter::list(const std::vector<Value>& items) {
  Nesting nesting(depth_);
  if (nesting.too_deep()) return std::unexpected(too_deep(nesting));
  // Created at full length with empty slots that the loop fills by index. If an item fails, the
  // partly filled list is simply released, which Python allows for slots still empty.
  PyRef result = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!result) return already_raised();
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyResult<PyRef> item = convert(items[i]);
    if (!item) return std::unexpected(item.error());
    PyList_SetItem(result.get(), static_cast<Py_ssize_t>(i), item->release());  // steals
  }
  return result;
}

// Counts one level like list(), and adds the entries in the order the map yields them, which
// becomes the order of the dict.
PyResult<PyRef> OutboundConverter::map(const ValueMap& entries) {
  Nesting nesting(depth_);
  if (nesting.too_deep()) return std::unexpected(too_deep(nesting));
  PyRef result = PyRef::steal(PyDict_New());
  if (!result) return already_raised();
  for (const auto& [key, value] : entries) {
    PyResult<PyRef> key_object = name_text(key);
    if (!key_object) return std::unexpected(key_object.error());
    // The value is converted before the dict is touched; on failure the whole unfinished dict is
    // dropped, so no partial map gets out.
    if (auto set = set_item(result.get(), key_object->get(), convert(value)); !set) {
      return std::unexpected(set.error());
    }
  }
  return result;
}

// Serves map keys, labels and relationship types, taking the str from names_ when the converter
// has one and making a new one otherwise. String values do not come this way: convert makes them
// directly.
PyResult<PyRef> OutboundConverter::name_text(std::string_view text) {
  return names_ != nullptr ? names_->get(text) : text_to_python(text);
}

// Puts "_type" in first, so it leads the dict's order. REQUIRES: keys_ is set, which convert sees
// to.
PyResult<PyRef> OutboundConverter::new_tagged_dict(PyObject* tag) {
  PyRef result = PyRef::steal(PyDict_New());
  if (!result) return already_raised();
  if (PyDict_SetItem(result.get(), keys_->type, tag) != 0) return already_raised();
  return result;
}

// Opens no level of its own; only the properties map counts. For a node returned by itself the
// properties are at depth 1, and for a node in a path at depth 2.
PyResult<PyRef> OutboundConverter::node(const NodeValue& node) {
  PyResult<PyRef> result = new_tagged_dict(keys_->node_tag);
  if (!result) return result;
  PyObject* dict = result->get();
  // The unsigned call keeps an id above the signed 64-bit range from turning negative.
  if (auto set = set_item(dict, keys_->id, checked(PyLong_FromUnsignedLongLong(node.id))); !set) {
    return std::unexpected(set.error());
  }
  PyRef labels = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(node.labels.size())));
  if (!labels) return already_raised();
  for (std::size_t i = 0; i < node.labels.size(); ++i) {
    PyResult<PyRef> label = name_text(node.labels[i]);
    if (!label) return std::unexpected(label.error());
    // Steals the label's reference, hence the release; the index is within the length the list was
    // made with.
    PyList_SetItem(labels.get(), static_cast<Py_ssize_t>(i), label->release());
  }
  if (auto set = set_item(dict, keys_->labels, std::move(labels)); !set) {
    return std::unexpected(set.error());
  }
  if (auto set = set_item(dict, keys_->properties, map(*node.properties)); !set) {
    return std::unexpected(set.error());
  }
  return result;
}

PyResult<PyRef> OutboundConverter::relationship(const RelationshipValue& relationship) {
  PyResult<PyRef> result = new_tagged_dict(keys_->relationship_tag);
  if (!result) return result;
  PyObject* dict = result->get();
  // Initialisers in braces run from left to right, so the keys enter the dict as id, start, end,
  // type.
  PyResult<void> steps[] = {
      set_item(dict, keys_->id, checked(PyLong_FromUnsignedLongLong(relationship.id))),
      set_item(dict, keys_->start,
               checked(PyLong_FromUnsignedLongLong(relationship.start_node_id))),
      set_item(dict, keys_->end, checked(PyLong_FromUnsignedLongLong(relationship.end_node_id))),
      set_item(dict, keys_->rel_type, name_text(relationship.rel_type)),
  };
  for (PyResult<void>& step : steps) {
    if (!step) return std::unexpected(step.error());
  }
  // Added last, after the fixed entries; map() counts the level for the properties, as it does for
  // a node.
  if (auto set = set_item(dict, keys_->properties, map(*relationship.properties)); !set) {
    return std::unexpected(set.error());
  }
  return result;
}

// Counts one level for the path as a whole. The two lists inside are built here and not by list(),
// so they add none.
PyResult<PyRef> OutboundConverter::path(const PathValue& path) {
  Nesting nesting(depth_);
  if (nesting.too_deep()) return std::unexpected(too_deep(nesting));
  PyResult<PyRef> result = new_tagged_dict(keys_->path_tag);
  if (!result) return result;
  PyRef nodes = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(path.nodes.size())));
  if (!nodes) return already_raised();
  for (std::size_t i = 0; i < path.nodes.size(); ++i) {
    // Calls node() directly, since the path holds node values and not Values; keys_ is already set
    // by the convert call that led here.
    PyResult<PyRef> item = node(path.nodes[i]);
    if (!item) return std::unexpected(item.error());
    PyList_SetItem(nodes.get(), static_cast<Py_ssize_t>(i), item->release());
  }
  if (auto set = set_item(result->get(), keys_->nodes, std::move(nodes)); !set) {
    return std::unexpected(set.error());
  }
  PyRef relationships =
      PyRef::steal(PyList_New(static_cast<Py_ssize_t>(path.relationships.size())));
  if (!relationships) return already_raised();
  for (std::size_t i = 0; i < path.relationships.size(); ++i) {
    PyResult<PyRef> item = relationship(path.relationships[i]);
    if (!item) return std::unexpected(item.error());
    PyList_SetItem(relationships.get(), static_cast<Py_ssize_t>(i), item->release());
  }
  if (auto set = set_item(result->get(), keys_->relationships, std::move(relationships)); !set) {
    return std::unexpected(set.error());
  }
  return result;
}

// The four parts leave as they are stored, with no carrying between them: 1 month and 40 days
// gives months 1 and days 40.
PyResult<PyRef> OutboundConverter::duration(const DurationValue& duration) {
  PyResult<PyRef> result = new_tagged_dict(keys_->duration_tag);
  if (!result) return result;
  PyObject* dict = result->get();
  PyResult<void> steps[] = {
      set_item(dict, keys_->months, checked(PyLong_FromLongLong(duration.months))),
      set_item(dict, keys_->days, checked(PyLong_FromLongLong(duration.days))),
      set_item(dict, keys_->seconds, checked(PyLong_FromLongLong(duration.seconds))),
      set_item(dict, keys_->nanoseconds, checked(PyLong_FromLong(duration.nanos))),
  };
  for (PyResult<void>& step : steps) {
    if (!step) return std::unexpected(step.error());
  }
  return result;
}

PyResult<PyRef> OutboundConverter::vector(const VectorValue& vector) {
  PyResult<PyRef> result = new_tagged_dict(keys_->vector_tag);
  if (!result) return result;
  PyObject* dict = result->get();
  // Taken from the value's own field, not counted from the data.
  if (auto set =
          set_item(dict, keys_->dimensions, checked(PyLong_FromUnsignedLong(vector.dimensions)));
      !set) {
    return std::unexpected(set.error());
  }
  // The elements are plain floats that cannot nest, so no level is counted for this list.
  PyRef data = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(vector.data.size())));
  if (!data) return already_raised();
  for (std::size_t i = 0; i < vector.data.size(); ++i) {
    // Widening a 32-bit float to a double is exact.
    PyObject* element = PyFloat_FromDouble(static_cast<double>(vector.data[i]));
    if (element == nullptr) return already_raised();
    // Steals `element`, which is why a bare pointer is enough between making it and storing it.
    PyList_SetItem(data.get(), static_cast<Py_ssize_t>(i), element);
  }
  if (auto set = set_item(dict, keys_->data, std::move(data)); !set) {
    return std::unexpected(set.error());
  }
  return result;
}

// The converter lives for this one row, so nothing it gathers is shared with the next call.
PyResult<PyRef> row_to_python(const std::vector<std::string>& columns, const Row& row) {
  OutboundConverter converter;
  PyRef dict = PyRef::steal(PyDict_New());
  if (!dict) return already_raised();
  // A column the row lacks is left out; a repeated name keeps its first place.
  for (const std::string& column : columns) {
    // Looked up by name for each column: with columns a, b, a the third round finds a again and
    // sets it again, leaving two entries in the order a, b.
    const Value* value = row.find(column);
    if (value == nullptr) continue;
    PyResult<PyRef> key = text_to_python(column);
    if (!key) return std::unexpected(key.error());
    if (auto set = set_item(dict.get(), key->get(), converter.convert(*value)); !set) {
      return std::unexpected(set.error());
    }
  }
  return dict;
}

}  // namespace tarn::py
