// Calls into a registry the way the evaluator makes them: the written name lower-cased by
// Unicode's rules, then looked up; a name the registry lacks fails with the name as written.
#pragma once

#include <span>
#include <string_view>

#include "executor/functions/registry.h"
#include "result/unicode.h"

namespace tarn::testing {

inline BuiltinFunction find_function(const FunctionRegistry& registry, std::string_view name) {
  return registry.find_lowered(unicode_lower(name));
}

inline Result<Value> call_function(const FunctionRegistry& registry, std::string_view name,
                                   std::span<Value> arguments) {
  const BuiltinFunction function = find_function(registry, name);
  if (function == nullptr) return std::unexpected(unknown_function_error(name));
  return function(arguments);
}

}  // namespace tarn::testing
