// The hash of indexed property values: one per equality class of value_equals among booleans,
// strings and numbers.
#include "graph/property_index.h"

#include <bit>
#include <cmath>
#include <functional>

namespace tarn {

namespace {

constexpr std::uint64_t kBooleanSeed = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kNumberSeed = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kStringSeed = 0x165667B19E3779F9ull;

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace

std::optional<std::uint64_t> property_index_hash(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Boolean:
      return mix(kBooleanSeed + (*value.as_boolean() ? 1 : 0));
    case ValueKind::Integer:
    case ValueKind::Float: {
      double number = value.as_integer() != nullptr ? static_cast<double>(*value.as_integer())
                                                    : *value.as_float();
      if (std::isnan(number)) return std::nullopt;
      if (number == 0.0) number = 0.0;  // -0.0 equals 0.0
      return mix(kNumberSeed ^ std::bit_cast<std::uint64_t>(number));
    }
    case ValueKind::String:
      return property_index_text_hash(*value.as_string());
    default:
      return std::nullopt;
  }
}

std::uint64_t property_index_text_hash(std::string_view text) {
  return mix(kStringSeed ^ std::hash<std::string_view>{}(text));
}

}  // namespace tarn
