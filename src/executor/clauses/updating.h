// The updating clauses over rows bound above a given frame. The clause loop runs them above
// the single query's scope; MERGE and FOREACH run them above their own row frames, so what
// those bind is seen by the clauses they hold. Every change goes to the store at once and
// every count to the runtime's statistics; nothing is undone when a clause fails part-way.
#pragma once

#include <string_view>
#include <vector>

#include "executor/clauses/clauses.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn {

class GraphStorage;
class StatementRuntime;

namespace ast {
struct PatternPart;
struct SetItem;
struct RemoveItem;
}  // namespace ast

// One output row per input row, holding the nodes and relationships made for it.
[[nodiscard]] ClauseRows create_rows(StatementRuntime& runtime,
                                     const std::vector<ast::PatternPart>& parts,
                                     const Frame& context, std::vector<Row> rows);
[[nodiscard]] ClauseRows merge_rows(StatementRuntime& runtime, const ast::MergeClause& clause,
                                    const Frame& context, std::vector<Row> rows);
// The rows come back unchanged.
[[nodiscard]] ClauseRows delete_rows(StatementRuntime& runtime, const ast::DeleteClause& clause,
                                     const Frame& context, std::vector<Row> rows);
// The rows come back with every node and relationship held in a column read again.
[[nodiscard]] ClauseRows set_rows(StatementRuntime& runtime, const std::vector<ast::SetItem>& items,
                                  const Frame& context, std::vector<Row> rows);
[[nodiscard]] ClauseRows remove_rows(StatementRuntime& runtime,
                                     const std::vector<ast::RemoveItem>& items,
                                     const Frame& context, std::vector<Row> rows);
// The rows come back unchanged.
[[nodiscard]] ClauseRows foreach_rows(StatementRuntime& runtime, const ast::ForeachClause& clause,
                                      const Frame& context, std::vector<Row> rows);

// Each node and relationship held directly in a column replaced by the store's current value;
// deleted ones, and values nested in lists, maps or paths, stay as they were.
void refresh_rows(const GraphStorage& storage, std::vector<Row>& rows);

}  // namespace tarn
