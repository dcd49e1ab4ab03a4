// Function-name resolution, once per call site and once per lower-cased name.
#include "executor/eval/call_sites.h"

#include "ast/expression.h"
#include "result/unicode.h"

namespace tarn {

// Caches function lookups in two maps, by call node for `resolve` and by lower-cased name for
// `call_lowered`. A cached entry whose written name differs is resolved anew and overwritten. The
// returned reference survives later insertions, because unordered_map doesn't move its elements.
const CallSites::Resolved& CallSites::resolve(const ast::FunctionCall& call) {
  auto found = call_sites_.find(&call);
  if (found != call_sites_.end() && found->second.name == call.name &&
      found->second.namespace_parts == call.namespace_parts) {
    return found->second;
  }
  Resolved resolved;
  resolved.namespace_parts = call.namespace_parts;
  resolved.name = call.name;
  resolved.lower_name = unicode_lower(ast::function_full_name(call));
  resolved.function = functions_.find_lowered(resolved.lower_name);
  return call_sites_.insert_or_assign(&call, std::move(resolved)).first->second;
}

Result<Value> CallSites::call_lowered(const std::string& lower_name, std::span<Value> arguments) {
  auto found = lowered_names_.find(lower_name);
  // A failed lookup is cached too, as null, so an unknown name searches the registry once but
  // gives its error on each call.
  if (found == lowered_names_.end()) {
    found = lowered_names_.emplace(lower_name, functions_.find_lowered(lower_name)).first;
  }
  if (found->second == nullptr) return std::unexpected(unknown_function_error(lower_name));
  return found->second(arguments);
}

}  // namespace tarn
