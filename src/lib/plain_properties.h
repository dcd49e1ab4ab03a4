// The stored form of a direct call's properties dict, made straight from the dict when it is the
// common kind: exact str keys, and values that are None, a bool, an exact int of 64 bits, an exact
// float or an exact str. It is the block the general conversion (properties_from_dict, then the
// store's encoding) gives such a dict, without the map made in between.
#pragma once

#include <optional>

#include "graph/property_block.h"
#include "graph/storage.h"
#include "lib/python.h"
#include "lib/text_codes.h"

namespace tarn::py {

// The block of `dict`, or none when the dict is not of that kind or reading it failed: the
// caller then runs the general conversion, which gives the block or the error. Runs no Python
// code and leaves no Python error set. Keys met are interned in `storage`, unseen while no record
// holds them. May throw std::bad_alloc.
[[nodiscard]] std::optional<PropertyBlock> plain_property_block(
    PyObject* dict, GraphStorage& storage, TextCodes<PropertyKey, 8>& known_keys);

}  // namespace tarn::py
