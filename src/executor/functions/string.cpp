// String functions that keep or convert a whole text: toString, the case mappings, the trims,
// the three substring tests and reverse (which also reverses lists).
#include <algorithm>
#include <cstring>

#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"
#include "executor/functions/utf8_walk.h"
#include "executor/functions/white_space.h"
#include "result/text_format.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Bodies for functions that take a whole text, and the table that binds them to their names,
// argument counts and null handling. Each body gets its arguments as a mutable span, so one whose
// result equals its input can move that value out instead of building a new text. A wrong kind
// comes back as an error that names the function through self.written. The bodies index the span
// without checking its size and lean on the count in their table row; reverse alone checks count
// and null itself.
Result<Value> fn_to_string(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& value = arguments[0];
  std::string text;
  switch (value.kind()) {
    case ValueKind::Boolean:
      return Value::string(*value.as_boolean() ? "true" : "false");
    case ValueKind::Integer:
      append_int(text, *value.as_integer());
      return Value::string(std::move(text));
    case ValueKind::Float:
      append_float_user(text, *value.as_float());
      return Value::string(std::move(text));
    // A text is its own conversion, so the argument is moved out and no new text is built. Nothing
    // may read `value` after that, since it refers to the same slot.
    case ValueKind::String:
      return std::move(arguments[0]);
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::LocalTime:
    case ValueKind::DateTime:
    case ValueKind::LocalDateTime:
    case ValueKind::Duration:
      return Value::string(format_value(value));
    default:
      // Extended dates are refused although ordinary ones convert; they name themselves
      // DATE and LOCAL DATE TIME.
      return std::unexpected(cannot_be_applied(self.written, value));
  }
}

Result<Value> fn_to_upper(std::span<Value> arguments, const FunctionEntry& self) {
  const std::string* text = arguments[0].as_string();
  if (text == nullptr) return std::unexpected(requires_got(self.written, "a string", arguments[0]));
  return Value::string(unicode_upper(*text));
}

Result<Value> fn_to_lower(std::span<Value> arguments, const FunctionEntry& self) {
  const std::string* text = arguments[0].as_string();
  if (text == nullptr) return std::unexpected(requires_got(self.written, "a string", arguments[0]));
  return Value::string(unicode_lower(*text));
}

// Shared by the three trims, which differ only in the sides they pass and the name an error shows.
Result<Value> trim(std::string_view function, std::span<Value> arguments, TrimSides sides) {
  const std::string* text = arguments[0].as_string();
  if (text == nullptr) return std::unexpected(requires_got(function, "a string", arguments[0]));
  // `kept` is a view into the argument's own text, so a shortened result is copied before it is
  // returned. Comparing sizes is enough to detect a cut: '  ab' keeps 2 of 4 bytes and is copied,
  // while 'ab' keeps both and is moved through.
  const std::string_view kept = trimmed(*text, sides);
  if (kept.size() == text->size()) return std::move(arguments[0]);  // nothing to cut
  return Value::string(std::string(kept));
}

Result<Value> fn_trim(std::span<Value> arguments, const FunctionEntry& self) {
  return trim(self.written, arguments, TrimSides::Both);
}
Result<Value> fn_ltrim(std::span<Value> arguments, const FunctionEntry& self) {
  return trim(self.written, arguments, TrimSides::Leading);
}
Result<Value> fn_rtrim(std::span<Value> arguments, const FunctionEntry& self) {
  return trim(self.written, arguments, TrimSides::Trailing);
}

// The two texts of a substring test, or null when either argument is not a text.
struct TextPair {
  const std::string* text;
  const std::string* part;
};
// Reads two arguments unchecked, which the exactly(2) rows of its callers allow. The pointers are
// borrowed from the arguments.
TextPair text_pair(std::span<Value> arguments) {
  return {arguments[0].as_string(), arguments[1].as_string()};
}

Result<Value> fn_starts_with(std::span<Value> arguments, const FunctionEntry& self) {
  const auto [text, prefix] = text_pair(arguments);
  if (text == nullptr || prefix == nullptr) {
    return std::unexpected(requires_kinds(self.written, "string arguments"));
  }
  // An empty prefix matches every text, the empty one included; endsWith and contains treat an
  // empty second argument the same way.
  return Value::boolean(text->starts_with(*prefix));
}

Result<Value> fn_ends_with(std::span<Value> arguments, const FunctionEntry& self) {
  const auto [text, suffix] = text_pair(arguments);
  if (text == nullptr || suffix == nullptr) {
    return std::unexpected(requires_kinds(self.written, "string arguments"));
  }
  return Value::boolean(text->ends_with(*suffix));
}

Result<Value> fn_contains(std::span<Value> arguments, const FunctionEntry& self) {
  const auto [text, part] = text_pair(arguments);
  if (text == nullptr || part == nullptr) {
    return std::unexpected(requires_kinds(self.written, "string arguments"));
  }
  return Value::boolean(text->find(*part) != std::string::npos);
}

// The characters of `text` in reverse order; each character's bytes keep their order.
std::string reversed_characters(std::string_view text) {
  // Filled from the back, at full size from the start, because reversing moves characters without
  // changing the byte count. For "aé" (3 bytes), 'a' covers bytes 0 to 1 and lands at 3 - 1 = 2;
  // 'é' covers 1 to 3 and lands at 3 - 3 = 0.
  std::string out(text.size(), '\0');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = utf8::advance(text, pos, 1);
    std::memcpy(out.data() + (text.size() - next), text.data() + pos, next - pos);
    pos = next;
  }
  return out;
}

// The first argument decides: its kind is checked before the count, so reverse(5, 1) names
// INTEGER while reverse('ab', 1) reports the count.
Result<Value> fn_reverse(std::span<Value> arguments, const FunctionEntry& self) {
  // Must come before arguments[0] is read, since the table lets a call with no arguments reach
  // this body.
  if (arguments.empty()) return std::unexpected(requires_exactly(self.written, 1));
  const Value& value = arguments[0];
  const std::string* text = value.as_string();
  const std::vector<Value>* items = value.as_list();
  // Null passes this test, so reverse(null, 1) goes on to report the count, and reverse(null)
  // reaches the last line and gives null.
  if (!value.is_null() && text == nullptr && items == nullptr) {
    return std::unexpected(requires_got(self.written, "a string or list", value));
  }
  if (arguments.size() > 1) return std::unexpected(requires_exactly(self.written, 1));
  if (text != nullptr) return Value::string(reversed_characters(*text));
  // Copies the elements in reverse order and leaves the argument's list as it was. Elements that
  // are texts or lists are not reversed themselves.
  if (items != nullptr) return Value::list(std::vector<Value>(items->rbegin(), items->rend()));
  return Value();
}

// Bodies registered with this have no null branch of their own: a null that got through to them
// would end in their wrong-kind error.
constexpr NullArguments kNullGivesNull = NullArguments::GiveNull;

// Each row gives the lower-case name, the spelling used in messages, the accepted count, the null
// handling and the body. reverse takes any count and sees nulls because fn_reverse orders those
// checks itself.
constexpr FunctionEntry kStringFunctions[] = {
    {"tostring", "toString", exactly(1), kNullGivesNull, fn_to_string},
    {"toupper", "toUpper", exactly(1), kNullGivesNull, fn_to_upper},
    {"tolower", "toLower", exactly(1), kNullGivesNull, fn_to_lower},
    {"trim", "trim", exactly(1), kNullGivesNull, fn_trim},
    {"ltrim", "ltrim", exactly(1), kNullGivesNull, fn_ltrim},
    {"rtrim", "rtrim", exactly(1), kNullGivesNull, fn_rtrim},
    {"startswith", "startsWith", exactly(2), kNullGivesNull, fn_starts_with},
    {"endswith", "endsWith", exactly(2), kNullGivesNull, fn_ends_with},
    {"contains", "contains", exactly(2), kNullGivesNull, fn_contains},
    {"reverse", "reverse", any_count(), NullArguments::ReachBody, fn_reverse},
};

}  // namespace

void register_string_functions(FunctionRegistry& registry) {
  registry.add_family(kStringFunctions);
}

}  // namespace tarn
