// The hash of indexed property values: one per equality class of value_equals among booleans,
// strings and numbers.
#include "graph/property_index.h"

#include <bit>
#include <cmath>
#include <functional>

#include "base/hash.h"

namespace tarn {

namespace {

// Each kind hashes its payload after its own tag, so a boolean, a number and a text with equal
// payload bits land apart.
enum class IndexedKind : std::uint64_t { Boolean = 1, Number, String };

std::uint64_t mix(IndexedKind kind, std::uint64_t payload) {
  return mix_bits(hash_combine(static_cast<std::uint64_t>(kind), payload));
}

}  // namespace

std::optional<std::uint64_t> property_index_hash(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Boolean:
      return mix(IndexedKind::Boolean, *value.as_boolean() ? 1 : 0);
    case ValueKind::Integer:
    case ValueKind::Float: {
      double number = value.as_integer() != nullptr ? static_cast<double>(*value.as_integer())
                                                    : *value.as_float();
      if (std::isnan(number)) return std::nullopt;
      if (number == 0.0) number = 0.0;  // -0.0 equals 0.0
      return mix(IndexedKind::Number, std::bit_cast<std::uint64_t>(number));
    }
    case ValueKind::String:
      return property_index_text_hash(*value.as_string());
    default:
      return std::nullopt;
  }
}

std::uint64_t property_index_text_hash(std::string_view text) {
  return mix(IndexedKind::String, std::hash<std::string_view>{}(text));
}

}  // namespace tarn
