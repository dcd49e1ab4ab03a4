// Pattern matching over node patterns: candidate nodes from the label index or a scan, the
// label and property test of a node pattern, and the join of a pattern's parts on their shared
// variables. The MATCH clauses run it for each input row; the runtime hands it to expressions.
#pragma once

#include <vector>

#include "executor/frame.h"
#include "executor/row.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Pattern;
}  // namespace ast

// One row per way the pattern lies on the graph, holding its variables and the hidden
// columns `__last_node__` and `__path_start_node__`. With `optional`, parts without matches are
// skipped and no match at all gives one empty row. Relationship steps and shortest paths fail
// with a clear error.
[[nodiscard]] Result<std::vector<Row>> match_pattern(StatementRuntime& runtime,
                                                     const ast::Pattern& pattern,
                                                     const Frame& frame, bool optional);

}  // namespace tarn
