// The function registry: lower-case name -> built-in function, filled family by family.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

// The shape of every registered function. The arguments are the call's evaluated values; the
// caller owns their storage and lends it for the call only. A function may move values out of
// it (each is released by the caller when the call returns, whatever the result). A function
// sees neither the store nor the execution context: its only hidden inputs are the statement
// clock, the system clock and the time-zone database.
using BuiltinFunction = Result<Value> (*)(std::span<Value> arguments);

// One row of a family's table. `name` is the registry key and must be lower case.
struct FunctionEntry {
  std::string_view name;
  BuiltinFunction body;
};

// Invariants:
//   1. Keys are lower case and unique; `add` refuses a key already present (and the refusal is
//      recorded, so a test over the built registry catches two families claiming one name).
//   2. Filled once by `build_function_registry`, then only read; nothing iterates it.
// Lives for one `execute` call; looked-up function pointers stay valid forever (they point at
// static code), so a call site may resolve its function once per query and keep the pointer.
class FunctionRegistry {
 public:
  FunctionRegistry() = default;
  FunctionRegistry(const FunctionRegistry&) = delete;  // one per call, handed by reference
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;
  FunctionRegistry(FunctionRegistry&&) = default;
  FunctionRegistry& operator=(FunctionRegistry&&) = default;

  // REQUIRES: `entry.name` is lower case. Returns false (and changes nothing) for a name
  // already registered: two families claiming one name is a programming error a test catches.
  bool add(const FunctionEntry& entry);
  // Adds every row of a family's table; how each family file registers itself.
  void add_family(std::span<const FunctionEntry> table);
  // Names that `add` refused because they were registered already, in order of refusal.
  const std::vector<std::string>& duplicate_names() const { return duplicate_names_; }

  // Looks up an already lower-cased name; nullptr when absent.
  BuiltinFunction find_lowered(std::string_view lower_name) const;

  // Lower-cases `name` (Unicode lower case) and looks it up; nullptr when absent.
  BuiltinFunction find(std::string_view name) const;

  std::size_t size() const { return functions_.size(); }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, BuiltinFunction, NameHash, std::equal_to<>> functions_;
  std::vector<std::string> duplicate_names_;
};

// A fresh registry holding every built-in family. Cannot fail.
FunctionRegistry build_function_registry();

// Lower-cases `name`, finds the function and calls it with `arguments`. A name the registry
// lacks fails with UnknownFunction carrying `name` exactly as given (not lower-cased). The
// `distinct` flag of the call is accepted and ignored: no registered function honours it.
[[nodiscard]] Result<Value> call_function(const FunctionRegistry& registry, std::string_view name,
                                          std::span<Value> arguments, bool distinct);

// The error a call of an unregistered name gives, for callers that resolve names themselves.
QueryError unknown_function_error(std::string_view name);

// Whether the Unicode lower case of `name` is one of the ten aggregate names; these are never
// registry keys (aggregates are computed by accumulators, see aggregate.h).
bool is_aggregate_function(std::string_view name);

}  // namespace tarn
