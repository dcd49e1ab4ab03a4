// MERGE.
#include "executor/clauses/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

ClauseRows execute_merge_clause(StatementRuntime&, const ast::MergeClause&, std::vector<Row>) {
  return std::unexpected(not_supported("MERGE clause"));
}

}  // namespace tarn
