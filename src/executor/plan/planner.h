// The planner: the one place that decides which road each reading part of a statement takes
// and which named rule (plan_rule.h) applies where. Every shortcut past the clause-by-clause
// interpreter is taken only where a plan made here says so; the operators follow the plan.
//
// A part is planned as it starts, in its own scope, with the statement's parameters: a rule
// may read a parameter's value (a LIMIT) and what the scope binds (a subquery's outer row),
// and neither is known before. Planning reads no store contents; a kernel that meets a stored
// value it does not handle gives its rows up at run time, and the reference road answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "executor/plan/part_plan.h"
#include "executor/plan/path_relationship_filter.h"
#include "executor/plan/plan_rule.h"

namespace tarn {

class BoundNames;
class Frame;
class StatementRuntime;

namespace ast {
struct Expression;
struct MatchClause;
struct PatternChain;
struct Pattern;
struct Projection;
struct SingleQuery;
}  // namespace ast

// The rules a statement may take: every one, or with `reference_only` none, so that the
// clause-by-clause interpreter alone runs it. The only reader of the reference switch.
PlanRules plan_rules(bool reference_only);

// The plan of `query`, made in the scope the part runs in (entered already). Without
// `may_rerun`, no rewrite whose errors must be met again as written applies (the plan of that
// second run).
PartPlan plan_part(StatementRuntime& runtime, const ast::SingleQuery& query, bool may_rerun = true);

// The kernel of a projection fed straight from `match`, the first clause of its part (a
// RETURN's or a WITH's), or none where no kernel takes the shape.
std::optional<CountedPlan> plan_counted_projection(StatementRuntime& runtime,
                                                   const ast::MatchClause& match,
                                                   const ast::Projection& projection);

// What a MATCH clause takes besides the plain search (where-during-search, narrow-part,
// where-index-seek).
MatchPlan plan_match(const StatementRuntime& runtime, const ast::MatchClause& clause,
                     bool optional);

// limit-stops-search: whether a plain projection (DISTINCT or not) with a LIMIT and no ORDER BY
// over `match`'s one chain may end the search once it has its rows, that is, nothing a later
// match would meet can fail (the pattern's property maps, the WHERE, the items). `frame` binds
// what the earlier clauses bound; `input` (optional) says what every input row holds under the
// names they bind, in its place.
bool limit_stops_search(const StatementRuntime& runtime, const ast::MatchClause& match,
                        const ast::Projection& projection, const Frame& frame,
                        const BoundNames* input = nullptr);

// per-row-shortest-path, the half that the pattern shows: part `part` is a shortest path that
// ends a plain MATCH after other parts, and no narrowing conjunct is tested on its rows. The
// matcher still checks that each earlier row binds one of its ends.
bool may_search_shortest_path_per_row(const StatementRuntime& runtime, const ast::Pattern& pattern,
                                      std::size_t part, bool optional, const PartFilters* filters);

// path-relationship-filter: the WHERE conjuncts over a variable-length step's relationships
// that the search of `chain` below `frame` tests per relationship as it extends a path
// (plan/path_relationship_filter.h); none where the statement or the shape rules it out.
std::optional<PathRelationshipFilters> plan_path_relationship_filters(
    const StatementRuntime& runtime, const ast::PatternChain& chain,
    const std::optional<std::string>& path_variable, const ast::Expression& where,
    const Frame& frame);

}  // namespace tarn
