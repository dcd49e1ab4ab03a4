// A MATCH of pattern parts that share no variable joins every row of each with every row of the
// others. Counted, the joined rows are the product of the parts' numbers of rows, so none is
// built (nor any row of a part); limited, only the joined rows the LIMIT keeps are built.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "executor/clauses/clauses.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct Pattern;
struct PatternPart;
struct Projection;
}  // namespace ast

// The names one chain part binds: its path, nodes and relationships.
std::vector<std::string> part_names(const ast::PatternPart& part);

// Whether the pattern's parts are all chains that share no name.
bool unconnected_chains(const ast::Pattern& pattern);

// The counts when the MATCH has several chain parts that share no variable and no WHERE, and
// every item of the RETURN is a plain count without DISTINCT, ORDER BY, SKIP or LIMIT (the
// planner checks the shape: plan/planner.cpp). The parts are counted in text order and an
// empty one ends the count, as the join would end, so the errors are the clause-by-clause
// run's. Empty when the product would not fit a count.
std::optional<Result<QueryRows>> count_unconnected_parts(StatementRuntime& runtime,
                                                         const ast::MatchClause& match,
                                                         const ast::Projection& projection);

// The rows of a plain projection with a LIMIT (no ORDER BY, DISTINCT or aggregate) whose items
// cannot fail and whose window reads no variable, over such a MATCH without WHERE (the planner
// checks the shape): every part's rows are found, in text order as the join finds them (an
// empty part ends the match), and joined rows, left-major, are made and projected until the
// LIMIT has its rows. Empty when the projection cannot be streamed.
std::optional<Result<QueryRows>> limit_unconnected_parts(StatementRuntime& runtime,
                                                         const ast::MatchClause& match,
                                                         const ast::Projection& projection);

}  // namespace tarn
