// Property, index and slice access on evaluated values.
#include "executor/predicates/access.h"

#include <cstdint>
#include <string>
#include <vector>

#include "executor/predicates/temporal_operations.h"
#include "result/unicode.h"
#include "result/value_map.h"

namespace tarn {
namespace {

// The entry under `key` of a map, node or relationship; nullptr when the value has no entries
// of its own or lacks the key. `has_entries` tells the two apart.
const Value* entry_of(const Value& object, std::string_view key, bool& has_entries) {
  // Assumes entries exist until all three kinds are ruled out, so a nullptr with the flag set
  // means a missing key and a nullptr with it cleared means the wrong kind of value. Callers turn
  // the first into null and go on to other rules for the second.
  has_entries = true;
  if (const ValueMap* map = object.as_map()) return map->get(key);
  if (const NodeValue* node = object.as_node()) return node->properties->get(key);
  if (const RelationshipValue* relationship = object.as_relationship()) {
    return relationship->properties->get(key);
  }
  has_entries = false;
  return nullptr;
}

// The byte offset of character `count` of `text`, walking from byte `from`; the decoder's idea
// of a character (an invalid byte counts as one) is the one the length was counted with.
std::size_t advance_characters(std::string_view text, std::size_t from, std::size_t count) {
  std::size_t position = from;
  char32_t ignored = 0;
  // Stopping at the end of the text makes a count that is too large give text.size() rather than
  // read past it.
  for (std::size_t i = 0; i < count && position < text.size(); ++i) {
    decode_utf8(text, position, ignored);
  }
  return position;
}

// Walks the whole text, so the cost grows with its bytes; "éa" is three bytes but counts as 2.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t position = 0;
  char32_t ignored = 0;
  while (position < text.size()) {
    decode_utf8(text, position, ignored);
    ++count;
  }
  return count;
}

}  // namespace

Result<Value> property_value(const Value& object, std::string_view key) {
  if (object.is_null()) return Value::null();
  bool has_entries = false;
  if (const Value* entry = entry_of(object, key, has_entries)) return *entry;
  if (has_entries) return Value::null();
  // Extended-range dates have no components; they fall to the type error below.
  if (object.kind() >= ValueKind::Date && object.kind() <= ValueKind::Duration) {
    // The test relies on the order of the ValueKind enumerators: a kind placed between Date and
    // Duration would be sent to temporal_component too. An empty answer from it falls through to
    // the type error.
    if (auto component = temporal_component(object, key)) return std::move(*component);
  }
  std::string message = "Cannot access property '";
  message += key;
  message += "' on type ";
  message += type_name(object);
  return std::unexpected(QueryError::type_mismatch(std::move(message)));
}

Result<Value> index_value(const Value& object, const Value& index) {
  if (object.is_null()) return Value::null();
  if (const std::vector<Value>* items = object.as_list()) {
    // A list with a non-Integer index leaves this branch without trying the String rule, and ends
    // at the null-index test or the error below.
    if (const std::int64_t* position = index.as_integer()) {
      const std::uint64_t size = items->size();
      std::uint64_t at = static_cast<std::uint64_t>(*position);
      if (*position < 0) {
        // For a list of 3, index -1 gives from_end 1 and at 2, while -4 gives from_end 4 and so
        // null. Testing from_end first keeps the subtraction from wrapping.
        const std::uint64_t from_end = 0 - at;  // exact even for the smallest Integer
        if (from_end > size) return Value::null();
        at = size - from_end;
      }
      if (at >= size) return Value::null();
      return (*items)[at];
    }
  } else if (const std::string* key = index.as_string()) {
    bool has_entries = false;
    if (const Value* entry = entry_of(object, *key, has_entries)) return *entry;
    if (has_entries) return Value::null();
  }
  // Tested only after the pairs above, so a null index gives null on any kind of object, even one
  // that cannot be indexed.
  if (index.is_null()) return Value::null();
  std::string message = "Cannot index ";
  message += type_name(object);
  message += " with ";
  message += type_name(index);
  return std::unexpected(QueryError::type_mismatch(std::move(message)));
}

Result<std::optional<std::size_t>> slice_length(const Value& object) {
  if (object.is_null()) return std::nullopt;
  if (const std::vector<Value>* items = object.as_list()) return items->size();
  if (const std::string* text = object.as_string()) return character_count(*text);
  std::string message = "Cannot slice ";
  message += type_name(object);
  message += ", expected list or string";
  return std::unexpected(QueryError::type_mismatch(std::move(message)));
}

Result<std::optional<std::size_t>> slice_position(SliceBound which, const Value& bound,
                                                  std::size_t length) {
  if (bound.is_null()) return std::nullopt;
  const std::int64_t* position = bound.as_integer();
  if (position == nullptr) {
    std::string message = which == SliceBound::Start ? "Slice start must be integer, got "
                                                     : "Slice end must be integer, got ";
    message += type_name(bound);
    return std::unexpected(QueryError::type_mismatch(std::move(message)));
  }
  const std::uint64_t size = length;
  if (*position < 0) {
    const std::uint64_t from_end = 0 - static_cast<std::uint64_t>(*position);
    // Clamps where index_value would give null: with length 5, -2 becomes 3 and -9 becomes 0.
    return from_end >= size ? 0 : static_cast<std::size_t>(size - from_end);
  }
  const auto at = static_cast<std::uint64_t>(*position);
  return static_cast<std::size_t>(at < size ? at : size);
}

Value slice_between(const Value& object, std::size_t start, std::size_t end) {
  if (const std::vector<Value>* items = object.as_list()) {
    // Must come before the iterators are formed, since a start beyond the end would make a
    // reversed range.
    if (start >= end) return Value::list({});
    using Offset = std::vector<Value>::difference_type;
    return Value::list(std::vector<Value>(items->begin() + static_cast<Offset>(start),
                                          items->begin() + static_cast<Offset>(end)));
  }
  const std::string& text = *object.as_string();
  if (start >= end) return Value::string(std::string());
  const std::size_t first_byte = advance_characters(text, 0, start);
  // Resumes at first_byte, so the prefix is not decoded twice. For "héllo" from 1 to 3, first_byte
  // is 1 and end_byte is 4, which cuts the three bytes of "él".
  const std::size_t end_byte = advance_characters(text, first_byte, end - start);
  return Value::string(text.substr(first_byte, end_byte - first_byte));
}

// Checks the object, then the start, then the end, and the first error or null decides: a null
// start gives null even when the end is of a wrong kind. Over a list of 4, a start of -3 with no
// end gives positions 1 to 4.
Result<Value> slice_value(const Value& object, const Value* start, const Value* end) {
  auto length = slice_length(object);
  if (!length) return std::unexpected(std::move(length.error()));
  // The outer layer holds the error and the inner one the null, so each step is unwrapped twice
  // before its number is used.
  if (!*length) return Value::null();
  std::size_t from = 0;
  if (start != nullptr) {
    auto position = slice_position(SliceBound::Start, *start, **length);
    if (!position) return std::unexpected(std::move(position.error()));
    if (!*position) return Value::null();
    from = **position;
  }
  std::size_t to = **length;
  if (end != nullptr) {
    auto position = slice_position(SliceBound::End, *end, **length);
    if (!position) return std::unexpected(std::move(position.error()));
    if (!*position) return Value::null();
    to = **position;
  }
  // Both positions are now within the length, as slice_between requires; they may still be
  // crossed, which it answers with an empty value.
  return slice_between(object, from, to);
}

}  // namespace tarn
