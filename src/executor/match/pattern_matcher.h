// The pattern matcher: lays a pattern onto the graph and gives one binding row per way it fits.
//
// Each comma-separated part is matched on its own and the parts are joined on their shared
// variables (a last shortest-path part whose ends earlier parts bind is searched per row of
// them, with the same rows). A part's rows hold its variables and the hidden columns
// `__last_node__`, `__path_start_node__` and `__path_relationships__`, which travel with the
// rows to the caller (a `*` projection leaves them out; joins do not compare them). Within a part
// no relationship is used twice; across parts nothing is shared but the variables that must agree.
#pragma once

#include <optional>
#include <vector>

#include "executor/runtime/frame.h"
#include "executor/runtime/interrupt_poll.h"
#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;
struct PartFilters;
struct PartSeeks;

namespace ast {
struct Pattern;
}  // namespace ast

// Rows come out part-major, each part's rows in search order. Variables the frame binds
// restrict the match; property maps are evaluated against the frame, never against what the
// pattern itself binds. With `optional`, a part without matches is skipped and no match at all
// gives one row without columns. With `filters`, each part's rows are narrowed by its
// conjuncts before the join (a conjunct that fails to evaluate keeps the row). With `seeks`
// (by part), a part's start node (a shortest-path part's either end) is sought as
// ChainMatcher::seek_start says. A search that
// outgrows its memory budget throws std::bad_alloc, which the statement turns into its
// out-of-memory error.
[[nodiscard]] Result<std::vector<Row>> match_pattern(StatementRuntime& runtime,
                                                     const ast::Pattern& pattern,
                                                     const Frame& frame, bool optional,
                                                     const PartFilters* filters,
                                                     const std::vector<PartSeeks>* seeks);
[[nodiscard]] Result<std::vector<Row>> match_pattern(StatementRuntime& runtime,
                                                     const ast::Pattern& pattern,
                                                     const Frame& frame, bool optional);

// The rows of `left` and `right` whose shared visible columns agree under value equality,
// each left row merged with each agreeing right row, left-major. Hidden columns (names of
// two or more characters beginning "__") are not compared; the right side's values win. Each
// pair tried is one step of `poll`, whose failure ends the join.
[[nodiscard]] Result<std::vector<Row>> join_rows(std::vector<Row> left, std::vector<Row> right,
                                                 InterruptPoll& poll);

}  // namespace tarn
