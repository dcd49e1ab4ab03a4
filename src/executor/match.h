// MATCH and OPTIONAL MATCH over node patterns: candidate nodes from the label index or a scan,
// the label and property test of a node pattern, the join of a pattern's parts on their shared
// variables, and the clause that extends each input row with every match.
#pragma once

#include <vector>

#include "executor/context.h"
#include "executor/row.h"
#include "result/error.h"

namespace tarn {

class ExpressionEvaluator;

namespace ast {
struct MatchClause;
struct Pattern;
}  // namespace ast

// One row per way the pattern lies on the graph, holding its variables and the hidden
// columns `__last_node__` and `__path_start_node__`. With `optional`, parts without matches are
// skipped and no match at all gives one empty row. Relationship steps and shortest paths are
// not built yet and fail with a clear error.
[[nodiscard]] Result<std::vector<Row>> match_pattern(ExpressionEvaluator& evaluator,
                                                     const ast::Pattern& pattern,
                                                     const Frame& frame, bool optional);

[[nodiscard]] Result<std::vector<Row>> execute_match_clause(ExpressionEvaluator& evaluator,
                                                            const ast::MatchClause& clause,
                                                            const ExecutionContext& context,
                                                            bool optional, std::vector<Row> rows);

}  // namespace tarn
