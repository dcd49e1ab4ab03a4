// The conjuncts of a MATCH's WHERE that read the node variables of one pattern part alone,
// tested on that part's rows before the parts are joined, so that a join of unconnected parts
// builds only the rows that can pass.
//
// Only a WHERE that cannot fail is split (failure_free.h), over node variables of the pattern
// alone (no relationship, path or outer variable). A row a narrowed part drops could only have made
// joined rows the WHERE rejects, and no error could have been raised on them. The whole WHERE is
// still tested on every joined row.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "executor/runtime/frame.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Pattern;
struct Expression;
}  // namespace ast

struct PartFilters {
  // By part: the conjuncts its rows must pass; all empty when nothing is moved.
  std::vector<std::vector<const ast::Expression*>> conjuncts;
  // The variables the conjuncts read. An input row that binds one of them matches with the
  // whole WHERE after the join instead (the name then holds what the row holds).
  std::vector<std::string> variables;

  bool any() const {
    return std::ranges::any_of(conjuncts, [](const auto& part) { return !part.empty(); });
  }
};

PartFilters split_where_by_part(const StatementRuntime& runtime, const ast::Pattern& pattern,
                                const ast::Expression& where);

// Whether `frame` binds none of the filters' variables, so they may narrow the parts.
bool part_filters_apply(const PartFilters& filters, const Frame& frame);

}  // namespace tarn
