// Aggregating items that are more than one aggregate call (`count(*) + 1`,
// `size(collect(p.id))`, `sum(p.x) * 1.0 / count(*)`), taken by the row-by-row aggregation:
// their calls accumulate like any other, and each group's item is then evaluated over their
// values as the whole-list projection evaluates it (project/group_evaluator.cpp).
#pragma once

#include <optional>
#include <vector>

#include "executor/project/aggregation.h"

namespace tarn {

namespace ast {
struct Expression;
}

// Whether every row the item reads, it reads through its aggregate calls: outside them it
// reads no variable, pattern or subquery. The whole-list projection evaluates what lies
// outside the calls over a group's first row; such an item gives the same value over no row,
// so its groups need keep no rows. False when the tree is too deep to look at.
bool reads_rows_only_through_aggregates(const ast::Expression& item);

// The count(*) and aggregate call nodes of an aggregating item, brackets looked through, in
// the order the whole-list projection evaluates them: the item itself where it is one call;
// none where it is more and does not read rows through them alone.
std::optional<std::vector<const ast::Expression*>> aggregate_calls_of_item(
    const ast::Expression& item);

// The count(*) and aggregate call nodes of a prepared item, in the order the whole-list
// projection evaluates them.
std::vector<const ast::Expression*> aggregate_calls_in_order(const GroupedItem& item);

}  // namespace tarn
