// The function registry: lower-case name -> built-in function, filled family by family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

struct FunctionEntry;

// The body of a registered function. The arguments are the call's evaluated values; the
// caller owns their storage and lends it for the call only. A body may move values out of it
// (each is released by the caller when the call returns, whatever the result). `self` is the
// body's own table row, whose written name its messages use. A body sees neither the store
// nor the execution context: its only hidden inputs are the statement clock, the system clock
// and the time-zone database. It runs only after the registry has checked the argument count
// and the null rule of its entry.
using FunctionBody = Result<Value> (*)(std::span<Value> arguments, const FunctionEntry& self);

// How the wrong-count message of a function is worded; every wording is built by
// argument_count_error (function_messages.h).
enum class CountWording : std::uint8_t {
  Unchecked,       // any count reaches the body, which checks what it needs itself
  Exactly,         // "abs() requires exactly 1 argument", "left() requires exactly 2 arguments"
  None,            // "pi() takes no arguments"
  OneOf,           // "range() requires 2 or 3 arguments"
  ExactlyInWords,  // "dot_product() requires exactly two arguments"
  AtLeastInWords,  // "vector() requires at least one argument"
  Fixed,           // the entry's own text, for a message worded one by one
};

// The argument counts a function accepts and how a wrong count is reported.
struct ArgumentCount {
  static constexpr std::uint8_t kUnbounded = 0xFF;
  std::uint8_t min = 0;
  std::uint8_t max = kUnbounded;
  CountWording wording = CountWording::Unchecked;
  std::string_view fixed_text = {};  // CountWording::Fixed only: the whole message text

  constexpr bool accepts(std::size_t count) const {
    return count >= min && (max == kUnbounded || count <= max);
  }
};

constexpr ArgumentCount any_count() { return {}; }
constexpr ArgumentCount exactly(std::uint8_t count) {
  return {count, count, count == 0 ? CountWording::None : CountWording::Exactly};
}
constexpr ArgumentCount no_arguments() { return {0, 0, CountWording::None}; }
constexpr ArgumentCount one_of(std::uint8_t low, std::uint8_t high) {
  return {low, high, CountWording::OneOf};
}
constexpr ArgumentCount exactly_in_words(std::uint8_t count) {
  return {count, count, CountWording::ExactlyInWords};
}
constexpr ArgumentCount at_least_in_words(std::uint8_t count) {
  return {count, ArgumentCount::kUnbounded, CountWording::AtLeastInWords};
}
constexpr ArgumentCount counted(std::uint8_t low, std::uint8_t high, std::string_view text) {
  return {low, high, CountWording::Fixed, text};
}

// What a Null argument does before the body runs.
enum class NullArguments : std::uint8_t {
  ReachBody,  // the body sees them (it has its own rule, or Null is a wrong kind)
  GiveNull,   // any Null argument makes the result Null without running the body
};

// One row of a family's table.
struct FunctionEntry {
  std::string_view name;     // the registry key: lower case
  std::string_view written;  // the name as messages spell it ("toInteger"); lower-cases to name
  ArgumentCount count;
  NullArguments nulls;
  FunctionBody body;
};

// A registered function as callers hold it: its entry, checked and run by operator().
// Default-constructed (or from nullptr) it is the "not registered" answer of a lookup. It
// points at a family's static table, so it stays valid for the life of the process and a
// call site may resolve it once and keep it.
class BuiltinFunction {
 public:
  constexpr BuiltinFunction() = default;
  constexpr BuiltinFunction(std::nullptr_t) {}  // NOLINT: implicit, as a null pointer is
  constexpr explicit BuiltinFunction(const FunctionEntry* entry) : entry_(entry) {}

  // REQUIRES: *this is not null. Checks the argument count (its error names the function as
  // written), then the null rule, then runs the body.
  Result<Value> operator()(std::span<Value> arguments) const;

  const FunctionEntry* entry() const { return entry_; }
  explicit operator bool() const { return entry_ != nullptr; }
  friend bool operator==(BuiltinFunction a, BuiltinFunction b) { return a.entry_ == b.entry_; }
  friend bool operator==(BuiltinFunction a, std::nullptr_t) { return a.entry_ == nullptr; }

 private:
  const FunctionEntry* entry_ = nullptr;
};

// Invariants:
//   1. Keys are lower case and unique; `add` refuses a key already present (and the refusal is
//      recorded, so a test over the built registry catches two families claiming one name).
//   2. Filled once by `build_function_registry`, then only read; nothing iterates it but
//      `names`, which tests use.
// Lives for one `execute` call; the functions it hands out outlive it (see BuiltinFunction).
class FunctionRegistry {
 public:
  FunctionRegistry() = default;
  FunctionRegistry(const FunctionRegistry&) = delete;  // one per call, handed by reference
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;
  FunctionRegistry(FunctionRegistry&&) = default;
  FunctionRegistry& operator=(FunctionRegistry&&) = default;

  // REQUIRES: `entry.name` is lower case and `entry` outlives the registry (a static table
  // row). Returns false (and changes nothing) for a name already registered: two families
  // claiming one name is a programming error a test catches.
  bool add(const FunctionEntry& entry);
  // Adds every row of a family's table; how each family file registers itself.
  void add_family(std::span<const FunctionEntry> table);
  // Names that `add` refused because they were registered already, in order of refusal.
  const std::vector<std::string>& duplicate_names() const { return duplicate_names_; }

  // Looks up an already lower-cased name; null when absent.
  BuiltinFunction find_lowered(std::string_view lower_name) const;

  std::size_t size() const { return functions_.size(); }
  // Every registered key, in no particular order.
  std::vector<std::string_view> names() const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string_view, const FunctionEntry*, NameHash, std::equal_to<>> functions_;
  std::vector<std::string> duplicate_names_;
};

// A fresh registry holding every built-in family. Cannot fail.
FunctionRegistry build_function_registry();

// The error a call of an unregistered name gives, for callers that resolve names themselves.
QueryError unknown_function_error(std::string_view name);

// Whether a registered function may answer the same arguments differently from one call to
// the next: it reads a random source or the system clock itself, not the statement clock.
bool varies_between_calls(const FunctionEntry& entry);

// Whether the Unicode lower case of `name` is one of the ten aggregate names; these are never
// registry keys (aggregates are computed by accumulators, see aggregate.h).
bool is_aggregate_function(std::string_view name);

}  // namespace tarn
