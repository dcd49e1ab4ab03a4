// Reading a part of an evaluated value: `x.key`, `x[i]` and `x[a..b]`. Nodes and relationships
// are the copies a row holds; nothing here reads the store or knows which entities the query
// deleted (the evaluator checks that before a dot access).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// `object.key`: null for null; a map entry or a node's or relationship's property, null when
// absent; a temporal component (temporal_operations.h); anything else fails with
// "Cannot access property '<key>' on type <TYPE>".
[[nodiscard]] Result<Value> property_value(const Value& object, std::string_view key);

// `object[index]`: null for a null object; a list element by Integer position, negative ones
// counting from the end, null outside the list; a map entry or a property by String key, null
// when absent. Any other pair gives null for a null index and otherwise fails with
// "Cannot index <OBJECT TYPE> with <INDEX TYPE>".
[[nodiscard]] Result<Value> index_value(const Value& object, const Value& index);

// A slice `x[a..b]` runs in steps so that the evaluator can evaluate its bounds lazily: the
// object is checked before either bound is evaluated, and a null start ends the slice before
// the end bound is evaluated.
enum class SliceBound { Start, End };

// The number of elements of a list, or characters (not bytes) of a string; nothing for null
// (the slice is null); any other kind fails with "Cannot slice <TYPE>, expected list or string".
[[nodiscard]] Result<std::optional<std::size_t>> slice_length(const Value& object);

// A present bound as a position within 0..length: a negative bound counts from the end, and
// both are clamped into range. Nothing for null (the slice is null); any other non-Integer
// fails with "Slice start must be integer, got <TYPE>" (or "Slice end ...").
[[nodiscard]] Result<std::optional<std::size_t>> slice_position(SliceBound which,
                                                                const Value& bound,
                                                                std::size_t length);

// The elements or characters from `start` up to, not including, `end`; empty of the object's
// kind when start >= end. REQUIRES: `object` is a List or String, start and end are within
// 0..slice_length(object).
Value slice_between(const Value& object, std::size_t start, std::size_t end);

// The whole slice over already evaluated bounds (nullptr: the bound is absent).
[[nodiscard]] Result<Value> slice_value(const Value& object, const Value* start, const Value* end);

}  // namespace tarn
