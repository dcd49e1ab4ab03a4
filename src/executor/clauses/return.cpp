// RETURN: the projection of the rows every other clause has produced, and the columns the
// query answers with.
#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"

namespace tarn {

Result<QueryRows> execute_return_clause(StatementRuntime& runtime, const ast::ReturnClause& clause,
                                        std::vector<Row> rows) {
  const ast::Projection& projection = clause.projection;
  auto projected = execute_projection(runtime, projection, std::move(rows));
  if (!projected) return std::unexpected(std::move(projected.error()));
  QueryRows result;
  result.rows = std::move(*projected);
  if (!projection.has_star && !is_star_only(projection)) {
    result.columns = projection_column_names(explicit_items(projection));
  } else if (!result.rows.empty()) {
    result.columns = result.rows.front().schema->names();
  } else if (projection.has_star) {
    result.columns = projection_column_names(explicit_items(projection));
  }
  return result;
}

}  // namespace tarn
