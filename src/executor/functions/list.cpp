// List and path functions: size, length, head, tail, last, range, nodes, relationships, and
// extract, which exists only to point at the comprehension syntax.
#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"
#include "executor/functions/size_limits.h"
#include "executor/functions/utf8_walk.h"
#include "executor/runtime/interrupt_poll.h"

namespace tarn {
namespace {

// Implements the list and path functions as bodies that the registry runs through the table at the
// end. A body tests the kind of its argument with the as_ accessors, which give null for another
// kind, and answers a mismatch with requires_got. Rows marked kNullGivesNull never see a Null, and
// the count check has already run, so those bodies read arguments[0] directly. range and extract
// receive Nulls themselves.
Value count_value(std::size_t count) { return Value::integer(static_cast<std::int64_t>(count)); }

Result<Value> fn_size(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& value = arguments[0];
  if (const std::vector<Value>* items = value.as_list()) return count_value(items->size());
  // Text is measured by utf8::length, not by the string's own size(), which counts bytes.
  if (const std::string* text = value.as_string()) return count_value(utf8::length(*text));
  return std::unexpected(requires_got(self.written, "a list or string", value));
}

Result<Value> fn_length(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& value = arguments[0];
  // A path's length is its number of relationships, not of nodes.
  if (const PathValue* path = value.as_path()) return count_value(path->relationships.size());
  if (const std::string* text = value.as_string()) return count_value(utf8::length(*text));
  if (const std::vector<Value>* items = value.as_list()) return count_value(items->size());
  return std::unexpected(requires_got(self.written, "a path, string, or list", value));
}

Result<Value> fn_head(std::span<Value> arguments, const FunctionEntry& self) {
  const std::vector<Value>* items = arguments[0].as_list();
  if (items == nullptr) return std::unexpected(requires_got(self.written, "a list", arguments[0]));
  // An empty list has no first element and gives Null rather than an error.
  return items->empty() ? Value() : items->front();
}

Result<Value> fn_tail(std::span<Value> arguments, const FunctionEntry& self) {
  const std::vector<Value>* items = arguments[0].as_list();
  if (items == nullptr) return std::unexpected(requires_got(self.written, "a list", arguments[0]));
  // Returned early because begin() + 1 below would run past the end of an empty list. Moving is
  // allowed: the caller lends the argument storage to the body.
  if (items->empty()) return std::move(arguments[0]);
  // [1, 2, 3] gives [2, 3], and a single element gives an empty list.
  return Value::list(std::vector<Value>(items->begin() + 1, items->end()));
}

Result<Value> fn_last(std::span<Value> arguments, const FunctionEntry& self) {
  const std::vector<Value>* items = arguments[0].as_list();
  if (items == nullptr) return std::unexpected(requires_got(self.written, "a list", arguments[0]));
  return items->empty() ? Value() : items->back();
}

// Elements of a built list counted as one step of the statement's work.
constexpr std::size_t kElementsPerStep = 16;

// Every value from start while it does not pass end, both ends inclusive. The count is found
// first, in 128 bits, so no step can overflow and an enormous list is refused before it is
// built.
Result<Value> fn_range(std::span<Value> arguments, const FunctionEntry& self) {
  // The third slot is the step and stays 1 when two arguments are given. The table's one_of(2, 3)
  // keeps the loop within these three slots.
  std::int64_t bounds[3] = {0, 0, 1};
  // Each argument fully before the next: range(null, 'x') is null, range('x', null) fails.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].is_null()) return Value();
    const std::int64_t* integer = arguments[i].as_integer();
    if (integer == nullptr)
      return std::unexpected(requires_got(self.written, "integers", arguments[i]));
    bounds[i] = *integer;
  }
  const auto [start, end, step] = bounds;
  if (step == 0) return std::unexpected(QueryError::invalid_argument("range() step cannot be 0"));
  // Widened before subtracting, since the distance between the two ends of the 64-bit range does
  // not fit in 64 bits.
  const __int128 span = static_cast<__int128>(end) - start;
  unsigned __int128 count = 0;
  // A step pointing away from end leaves the count at 0, so range(5, 1) is an empty list, not an
  // error.
  if ((step > 0 && span >= 0) || (step < 0 && span <= 0)) {
    // The division drops the remainder and the 1 counts start itself: range(1, 10, 3) has span 9,
    // so 9 / 3 + 1 = 4 values, 1, 4, 7 and 10. For range(10, 1, -4), -9 / -4 is 2, giving 10, 6
    // and 2.
    count = static_cast<unsigned __int128>(span / step) + 1;
  }
  // Must come before the casts to size_t below, which could cut a 128-bit count down to a small
  // one.
  if (auto fits = check_list_elements(self.written, count); !fits) {
    return std::unexpected(fits.error());
  }
  std::vector<Value> values;
  values.reserve(static_cast<std::size_t>(count));
  // Kept in 128 bits because the loop adds step once more after the last element, which may pass
  // the 64-bit range.
  __int128 value = start;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i, value += step) {
    // A list of a hundred million elements takes seconds: the caller may stop it meanwhile.
    if (i % kElementsPerStep == kElementsPerStep - 1) {
      // Called at i = 15, 31 and so on, so a list under 16 elements never gets here. An error
      // discards the values built so far.
      if (auto going = step_running_statement(); !going) return std::unexpected(going.error());
    }
    values.push_back(Value::integer(static_cast<std::int64_t>(value)));
  }
  return Value::list(std::move(values));
}

Result<Value> fn_nodes(std::span<Value> arguments, const FunctionEntry& self) {
  const PathValue* path = arguments[0].as_path();
  if (path == nullptr) return std::unexpected(requires_got(self.written, "a path", arguments[0]));
  std::vector<Value> nodes;
  nodes.reserve(path->nodes.size());
  for (const NodeValue& node : path->nodes) nodes.push_back(Value::node(node));
  return Value::list(std::move(nodes));
}

Result<Value> fn_relationships(std::span<Value> arguments, const FunctionEntry& self) {
  const PathValue* path = arguments[0].as_path();
  if (path == nullptr) return std::unexpected(requires_got(self.written, "a path", arguments[0]));
  std::vector<Value> relationships;
  relationships.reserve(path->relationships.size());
  // Path order is kept, and a path without relationships gives an empty list.
  for (const RelationshipValue& relationship : path->relationships) {
    relationships.push_back(Value::relationship(relationship));
  }
  return Value::list(std::move(relationships));
}

// Its row takes any count and lets Nulls through, so every call gets this message, whatever its
// arguments.
Result<Value> fn_extract(std::span<Value>, const FunctionEntry&) {
  return std::unexpected(QueryError::invalid_argument(
      "extract() is implemented via list comprehension syntax: [x IN list | expression]"));
}

constexpr NullArguments kNullGivesNull = NullArguments::GiveNull;

// The registry keeps pointers to these rows, so the table must have static storage.
constexpr FunctionEntry kListFunctions[] = {
    {"size", "size", exactly(1), kNullGivesNull, fn_size},
    {"length", "length", exactly(1), kNullGivesNull, fn_length},
    {"head", "head", exactly(1), kNullGivesNull, fn_head},
    {"tail", "tail", exactly(1), kNullGivesNull, fn_tail},
    {"last", "last", exactly(1), kNullGivesNull, fn_last},
    {"range", "range", one_of(2, 3), NullArguments::ReachBody, fn_range},
    {"nodes", "nodes", exactly(1), kNullGivesNull, fn_nodes},
    {"relationships", "relationships", exactly(1), kNullGivesNull, fn_relationships},
    {"extract", "extract", any_count(), NullArguments::ReachBody, fn_extract},
};

}  // namespace

void register_list_functions(FunctionRegistry& registry) { registry.add_family(kListFunctions); }

}  // namespace tarn
