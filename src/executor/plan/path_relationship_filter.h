// path-relationship-filter: a WHERE conjunct `all(x IN relationships(p) WHERE pred)` (or over a
// variable-length step's own list, `all(x IN r WHERE pred)`, or `none(x IN ... WHERE NOT pred)`,
// the same truth table) tested on each relationship as the depth-first search extends a path.
//
// A path holding a relationship on which pred is not true (false or null) has that conjunct
// false or null, so the WHERE, an AND of it with the rest, is not true there: the search need not
// extend a path by it. Every path the search then finds has pred true on each relationship of
// the list, so the conjunct is true there and only the other conjuncts are left to test. That
// is exactly the reference's answer only where nothing the skipped paths would meet can fail:
// the chain's property maps, pred and every other conjunct cannot fail (plan/failure_free.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

class Frame;
class StatementRuntime;

namespace ast {
struct Expression;
struct PatternChain;
}  // namespace ast

struct PathRelationshipFilter {
  std::size_t step;                  // the variable-length step whose relationships it tests
  const ast::Expression* predicate;  // pred, over `variable` bound to one relationship
  std::string variable;
};

struct PathRelationshipFilters {
  std::vector<PathRelationshipFilter> filters;  // at least one
  // The WHERE's other conjuncts, first to last, each still tested on every path found.
  std::vector<const ast::Expression*> rest;
};

// The conjuncts of `where`, a WHERE over the rows of `chain` (its path named `path_variable`)
// below `frame`, that the search may test per relationship; none when no conjunct fits or
// anything the skipped paths would meet may fail. The shape alone: the planner asks whether
// the statement allows the rule (planner.h, plan_path_relationship_filters).
std::optional<PathRelationshipFilters> path_relationship_filters(
    const StatementRuntime& runtime, const ast::PatternChain& chain,
    const std::optional<std::string>& path_variable, const ast::Expression& where,
    const Frame& frame);

}  // namespace tarn
