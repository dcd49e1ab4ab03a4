// Which sort keys a bounded selection can order.
#include "executor/project/sort_selection.h"

namespace tarn {
namespace {

constexpr std::uint8_t kFloat = 1;
constexpr std::uint8_t kWideInteger = 2;
// Integers up to this magnitude convert to doubles exactly, so they compare with floats exactly.
constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;

}  // namespace

void SortKeyCheck::observe(std::size_t key, const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
    case ValueKind::Boolean:
    case ValueKind::String:
    case ValueKind::Node:
    case ValueKind::Relationship:
      return;
    case ValueKind::Integer: {
      const std::int64_t integer = *value.as_integer();
      if (integer > kExactInDouble || integer < -kExactInDouble) seen_[key] |= kWideInteger;
      break;
    }
    case ValueKind::Float:
      seen_[key] |= kFloat;
      break;
    default:
      total_ = false;
      return;
  }
  if (seen_[key] == (kFloat | kWideInteger)) total_ = false;
}

}  // namespace tarn
