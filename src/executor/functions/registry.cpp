// Registry lookups, the checks every registered function shares, and calls by name.
#include "executor/functions/registry.h"

#include "executor/functions/function_messages.h"

namespace tarn {

// Runs a registered function behind the checks its table row asks for, and keeps the map from
// names to rows. The count is checked before Nulls, so a call with too many arguments fails even
// if one is Null. Only then does the body run, with its own row passed along.
Result<Value> BuiltinFunction::operator()(std::span<Value> arguments) const {
  const FunctionEntry& entry = *entry_;
  if (!entry.count.accepts(arguments.size())) {
    return std::unexpected(argument_count_error(entry.written, entry.count));
  }
  if (entry.nulls == NullArguments::GiveNull) {
    for (const Value& argument : arguments) {
      if (argument.is_null()) return Value();
    }
  }
  return entry.body(arguments, entry);
}

bool FunctionRegistry::add(const FunctionEntry& entry) {
  // try_emplace leaves an existing row in place, so the first registration of a name wins.
  const bool added = functions_.try_emplace(entry.name, &entry).second;
  if (!added) duplicate_names_.emplace_back(entry.name);
  return added;
}

void FunctionRegistry::add_family(std::span<const FunctionEntry> table) {
  for (const FunctionEntry& entry : table) add(entry);
}

BuiltinFunction FunctionRegistry::find_lowered(std::string_view lower_name) const {
  // The name is matched as given: "toInteger" would miss the key "tointeger".
  const auto found = functions_.find(lower_name);
  return found == functions_.end() ? BuiltinFunction() : BuiltinFunction(found->second);
}

std::vector<std::string_view> FunctionRegistry::names() const {
  std::vector<std::string_view> keys;
  keys.reserve(functions_.size());
  for (const auto& [name, entry] : functions_) keys.push_back(name);
  return keys;
}

QueryError unknown_function_error(std::string_view name) {
  return QueryError(QueryErrorKind::UnknownFunction, std::string(name));
}

// Matches by key, so another function that varies must be added here by name.
bool varies_between_calls(const FunctionEntry& entry) {
  // The temporal families' "now" forms read the statement clock, one instant per statement.
  return entry.name == "rand" || entry.name == "timestamp";
}

}  // namespace tarn
