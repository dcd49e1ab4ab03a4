// The statement runtime's lookups and the services it forwards.
#include "executor/runtime/runtime.h"

#include <string>

#include "graph/storage.h"

namespace tarn {

// Members are initialised in their declared order, whatever this list says, so the evaluator,
// which takes `*this`, finds the scope and services already built; `site_states_` is declared
// after it and is not.
StatementRuntime::StatementRuntime(GraphStorage& storage, const FunctionRegistry& functions,
                                   const ProcedureRegistry& procedures,
                                   const ParameterMap& parameters, RuntimeServices services,
                                   InterruptCheck interrupt, PlanRules rules)
    : storage_(storage),
      functions_(functions),
      procedures_(procedures),
      parameters_(parameters),
      services_(services),
      interrupt_(interrupt),
      rules_(rules),
      statistics_(new_query_statistics()),
      evaluator_(*this, functions) {}

StatementRuntime::~StatementRuntime() {
  // Left to member destruction, the states would go only after this body, and so after
  // `end_statement()`.
  site_states_.clear();
  storage_.end_statement();
}

const Value* StatementRuntime::parameter(std::string_view name) const {
  // The pointer reaches into the caller's map; a parameter given as null yields a non-null
  // pointer, unlike a missing one.
  auto found = parameters_.find(name);
  return found == parameters_.end() ? nullptr : &found->second;
}

Result<std::vector<Row>> StatementRuntime::match_pattern(const ast::Pattern& pattern,
                                                         const Frame& frame, bool optional) {
  // A default `RuntimeServices` holds no matcher.
  if (services_.match_pattern == nullptr) {
    return std::unexpected(QueryError::internal("the statement runtime has no pattern matcher"));
  }
  return services_.match_pattern(*this, pattern, frame, optional);
}

}  // namespace tarn
