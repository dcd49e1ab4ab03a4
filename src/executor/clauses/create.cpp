// CREATE.
#include "executor/clauses/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

ClauseRows execute_create_clause(StatementRuntime&, const ast::CreateClause&, std::vector<Row>) {
  return std::unexpected(not_supported("CREATE clause"));
}

}  // namespace tarn
