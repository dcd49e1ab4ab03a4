// Which sort keys a bounded selection can order.
#include "executor/project/sort_selection.h"

#include "executor/runtime/row.h"

namespace tarn {
namespace {

// Bits gathered per key column in seen_. Either one alone leaves the order total; both in the same
// column do not.
constexpr std::uint8_t kFloat = 1;
constexpr std::uint8_t kWideInteger = 2;

}  // namespace

// Flags build up over the rows and total_ is not set back to true, so a float in the first row and
// a wide integer in the last still meet.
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
      // Both ends of the range are exact: 2^53 sets no flag, but 2^53 + 1 does. As a double it can
      // round to 2^53 and tie with that float, though as an integer it is larger.
      if (integer > kExactInDouble || integer < -kExactInDouble) seen_[key] |= kWideInteger;
      break;
    }
    case ValueKind::Float:
      seen_[key] |= kFloat;
      break;
    // Any other kind, such as a list or map, gives up the total order at once, whatever the other
    // rows hold.
    default:
      total_ = false;
      return;
  }
  if (seen_[key] == (kFloat | kWideInteger)) total_ = false;
}

void SortKeyCheck::observe_entry(std::size_t key, const StoredProperty& entry) {
  switch (entry.tag()) {
    case PropertyTag::Null:
    case PropertyTag::False:
    case PropertyTag::True:
    case PropertyTag::Text:
      return;
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      observe(key, Value::integer(entry.integer()));
      return;
    case PropertyTag::Float:
      observe(key, Value::floating(entry.floating()));
      return;
    case PropertyTag::Boxed:
      observe(key, entry.boxed());
      return;
  }
}

int sort_compare_stored(const StoredProperty& entry, const Value& value) {
  switch (entry.tag()) {
    case PropertyTag::Null:
      return sort_compare(Value(), value);
    case PropertyTag::False:
    case PropertyTag::True:
      return sort_compare(Value::boolean(entry.tag() == PropertyTag::True), value);
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      // Two integers are compared as integers, with no subtraction of the values that could
      // overflow: 3 against 5 gives 0 - 1 = -1.
      if (const std::int64_t* other = value.as_integer()) {
        const std::int64_t integer = entry.integer();
        return (integer > *other) - (integer < *other);
      }
      return sort_compare(Value::integer(entry.integer()), value);
    case PropertyTag::Float:
      return sort_compare(Value::floating(entry.floating()), value);
    case PropertyTag::Text:
      if (const std::string* text = value.as_string()) {
        // Texts order by their bytes, as sort_compare orders them.
        const int c = entry.text().compare(*text);
        // compare() promises only a sign, so the result is brought to -1, 0 or 1.
        return (c > 0) - (c < 0);
      }
      return sort_compare(entry.value(), value);
    case PropertyTag::Boxed:
      return sort_compare(entry.boxed(), value);
  }
  return sort_compare(entry.value(), value);
}

}  // namespace tarn
