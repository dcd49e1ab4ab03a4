// What the single-label scan loop (grouped_scan_kernel) reads off a query
// before they decide to run: the scanned variable, the WHERE's comparisons, what other
// expressions read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "executor/predicates/comparison.h"
#include "result/value.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Expression;
struct MatchClause;
}  // namespace ast

// The variable of `match` when its pattern is one node `(v:Labels...)` with no property map and
// no path variable, which the scope does not bind yet (a bound one is tested as its value
// there, not scanned); with `needs_label`, at least one label. Null otherwise.
const std::string* scanned_node_variable(StatementRuntime& runtime, const ast::MatchClause& match,
                                         bool needs_label);

// Whether `expression` reads `variable` (or cannot say what it reads); false when absent.
bool may_read(const std::optional<ast::Expression>& expression, const std::string& variable);

// The key `expression` reads when it is `variable.key`, brackets seen through; null otherwise.
const std::string* property_of(const ast::Expression& expression, const std::string& variable);

// One comparison `variable.key <op> constant`, the constant on either side.
struct ConditionLeaf {
  const std::string* key = nullptr;
  ComparisonOperator op = ComparisonOperator::Equal;
  Value constant;
  bool constant_first = false;
};

// The comparisons of `where` in written order, when it is at most `max_leaves` of them joined
// by AND (brackets seen through) and `constant_of` gives each constant side's value; none for
// any other shape.
std::optional<std::vector<ConditionLeaf>> condition_leaves(
    const ast::Expression& where, const std::string& variable, std::size_t max_leaves,
    const std::function<std::optional<Value>(const ast::Expression&)>& constant_of);

}  // namespace tarn
