// OutboundConverter: one engine value to its Python object, the external data format of
// results (see convert.h). One converter serves every row of a result, so what it learns
// once (the fixed keys of the "_type" dicts, recurring texts) serves every later value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/py_error.h"
#include "lib/py_ref.h"
#include "lib/python.h"
#include "lib/text_cache.h"
#include "result/value.h"
#include "result/value_map.h"

namespace tarn::py {

struct TaggedDictKeys;

class OutboundConverter {
 public:
  // `names`, when given, supplies the str of map keys, labels and relationship types and must
  // outlive the converter; without it each is decoded anew (a value converted on its own).
  explicit OutboundConverter(TextCache* names = nullptr) : names_(names) {}

  // A new object for `value`: None, bool, int, float, str, list, dict, or a "_type" dict for
  // nodes, relationships, paths, durations and vectors; temporal values become text. Values
  // nested deeper than kMaxConversionDepth are refused.
  [[nodiscard]] PyResult<PyRef> convert(const Value& value);

 private:
  PyResult<PyRef> list(const std::vector<Value>& items);
  PyResult<PyRef> map(const ValueMap& entries);
  PyResult<PyRef> node(const NodeValue& node);
  PyResult<PyRef> relationship(const RelationshipValue& relationship);
  PyResult<PyRef> path(const PathValue& path);
  PyResult<PyRef> duration(const DurationValue& duration);
  PyResult<PyRef> vector(const VectorValue& vector);
  PyResult<PyRef> new_tagged_dict(PyObject* tag);
  PyResult<PyRef> name_text(std::string_view text);
  template <class Payload>
  PyResult<PyRef> temporal_text(void (*append)(std::string&, const Payload&), const Payload& value);

  const TaggedDictKeys* keys_ = nullptr;
  std::size_t depth_ = 0;
  TextCache* names_;
  // A temporal value's text on its way to a str, its capacity kept from value to value.
  std::string text_buffer_;
};

}  // namespace tarn::py
