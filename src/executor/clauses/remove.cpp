// REMOVE.
#include "executor/clauses/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

ClauseRows execute_remove_clause(StatementRuntime&, const ast::RemoveClause&, std::vector<Row>) {
  return std::unexpected(not_supported("REMOVE clause"));
}

}  // namespace tarn
