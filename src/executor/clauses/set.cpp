// SET.
#include "executor/clauses/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

ClauseRows execute_set_clause(StatementRuntime&, const ast::SetClause&, std::vector<Row>) {
  return std::unexpected(not_supported("SET clause"));
}

}  // namespace tarn
