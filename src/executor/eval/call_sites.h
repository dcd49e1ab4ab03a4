// Resolution of function names against the registry, cached for the statement: each call site
// lower-cases its name and finds its function once, however many rows it is evaluated for.
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "executor/functions/registry.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

namespace ast {
struct FunctionCall;
}  // namespace ast

class CallSites {
 public:
  struct Resolved {
    // The call as written: a cache entry keyed by a node's address is trusted only when these
    // match, since a temporary tree (a rewritten sort key) may reuse a freed node's address.
    std::vector<std::string> namespace_parts;
    std::string name;
    std::string lower_name;
    BuiltinFunction function = nullptr;  // null: not in the registry
  };

  explicit CallSites(const FunctionRegistry& functions) : functions_(functions) {}
  CallSites(const CallSites&) = delete;
  CallSites& operator=(const CallSites&) = delete;

  const Resolved& resolve(const ast::FunctionCall& call);

  // Calls a registered function by its already lower-cased name, resolving it once per name.
  [[nodiscard]] Result<Value> call_lowered(const std::string& lower_name,
                                           std::span<Value> arguments);

 private:
  const FunctionRegistry& functions_;
  std::unordered_map<const ast::FunctionCall*, Resolved> call_sites_;
  std::unordered_map<std::string, BuiltinFunction> lowered_names_;
};

}  // namespace tarn
