// Conversions between Python objects and engine values: query parameters and property dicts on
// the way in here; result values (outbound_converter.h) and rows (row_converter.h) on the way
// out. Together they fix the Python form of every value kind, the system's external data format.
//
// Inbound tests run in a fixed order and the first that succeeds decides: None, bool (and
// numpy-style bools), int within 64 bits (also through __index__), float (anything float()
// takes), str (strict UTF-8), list, dict with str keys; anything else is
// "Unsupported type: <name>". A failed test's exception is dropped unless it is not an
// ordinary conversion failure (an interrupt, an exit, MemoryError), which reaches the caller
// unchanged. While an item is converted its container may be changed by the item's own
// __index__/__float__/__bool__, so each item, key and value is held by a strong reference for
// its conversion, and a dict whose size or keys change meanwhile is the fatal error. Values nested
// deeper than kMaxConversionDepth, and containers that contain themselves, are refused in both
// directions instead of exhausting the stack.
#pragma once

#include <string>

#include "base/limits.h"
#include "executor/runtime/executor.h"
#include "executor/runtime/row.h"
#include "graph/types.h"
#include "lib/py_error.h"
#include "lib/py_ref.h"
#include "lib/python.h"
#include "result/value.h"

namespace tarn::py {

// Both directions recurse once per level of lists and maps, so they stop at the bound of
// base/limits.h.
inline constexpr std::size_t kMaxConversionDepth = limits::kMaxConversionDepth;

[[nodiscard]] PyResult<Value> value_from_python(PyObject* object);
// The params dict of execute(): str keys, values by value_from_python.
// REQUIRES: `dict` is a dict or dict subclass (read from its own storage).
[[nodiscard]] PyResult<ParameterMap> parameters_from_dict(PyObject* dict);
// The properties dict of create_node / create_relationship.
// REQUIRES: `dict` is a dict or dict subclass.
[[nodiscard]] PyResult<PropertyMap> properties_from_dict(PyObject* dict);

// The row dict of one row read on its own (see row_converter.h for the rows of a result read
// one after another): one entry per name of `columns` that `row` holds, in the order of
// `columns`, each value by OutboundConverter.
[[nodiscard]] PyResult<PyRef> row_to_python(const std::vector<std::string>& columns,
                                            const Row& row);

}  // namespace tarn::py
