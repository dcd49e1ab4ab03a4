// FOREACH.
#include "executor/clauses/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

ClauseRows execute_foreach_clause(StatementRuntime&, const ast::ForeachClause&, std::vector<Row>) {
  return std::unexpected(not_supported("FOREACH clause"));
}

}  // namespace tarn
