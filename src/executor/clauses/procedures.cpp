// The procedure registry.
#include "executor/clauses/procedures.h"

#include <mutex>

namespace tarn {

std::shared_ptr<const Procedure> ProcedureRegistry::lookup(std::string_view full_name) const {
  std::shared_lock guard(lock_);
  auto found = procedures_.find(full_name);
  return found == procedures_.end() ? nullptr : found->second;
}

const ProcedureRegistry& process_procedure_registry() {
  static const ProcedureRegistry registry;  // magic statics: one creation, thread-safe
  return registry;
}

}  // namespace tarn
