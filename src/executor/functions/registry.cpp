// Registry lookups and calls by name.
#include "executor/functions/registry.h"

#include "result/unicode.h"

namespace tarn {

bool FunctionRegistry::add(const FunctionEntry& entry) {
  const bool added = functions_.try_emplace(std::string(entry.name), entry.body).second;
  if (!added) duplicate_names_.emplace_back(entry.name);
  return added;
}

void FunctionRegistry::add_family(std::span<const FunctionEntry> table) {
  for (const FunctionEntry& entry : table) add(entry);
}

BuiltinFunction FunctionRegistry::find_lowered(std::string_view lower_name) const {
  const auto found = functions_.find(lower_name);
  return found == functions_.end() ? nullptr : found->second;
}

BuiltinFunction FunctionRegistry::find(std::string_view name) const {
  return find_lowered(unicode_lower(name));
}

QueryError unknown_function_error(std::string_view name) {
  return QueryError(QueryErrorKind::UnknownFunction, std::string(name));
}

Result<Value> call_function(const FunctionRegistry& registry, std::string_view name,
                            std::span<Value> arguments, bool /*distinct*/) {
  const BuiltinFunction function = registry.find(name);
  if (function == nullptr) return std::unexpected(unknown_function_error(name));
  return function(arguments);
}

}  // namespace tarn
