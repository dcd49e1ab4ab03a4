// DELETE.
#include "executor/clauses/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

ClauseRows execute_delete_clause(StatementRuntime&, const ast::DeleteClause&, std::vector<Row>) {
  return std::unexpected(not_supported("DELETE clause"));
}

}  // namespace tarn
