// `MATCH <one chain> [WHERE ...] RETURN ...`: the RETURN projects each row as the matcher
// finds it, so no row of the match is kept (and for counts alone, without WHERE, none is
// built).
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
struct Projection;
struct SingleQuery;
struct Expression;
}  // namespace ast

// The query's result when it has that shape: one non-optional MATCH of one chain, then a RETURN
// without `*` whose projection can be fed row by row (projection_stream.h). Empty for every
// other query, and when the projection gives up; the query then runs clause by clause.
// Results and errors are those of the clause-by-clause run.
std::optional<Result<QueryRows>> try_counted_match(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query);

// The same for a query's first clause, a non-optional MATCH, and the projection right after
// it, a RETURN's or a WITH's (whose rows then go on to the next clause): the rows the
// projection gives over the MATCH's rows, or empty where the shape does not fit.
std::optional<Result<QueryRows>> try_counted_projection(StatementRuntime& runtime,
                                                        const ast::MatchClause& match,
                                                        const ast::Projection& projection);

// count(*), or count(v) of a variable in `bound`, brackets looked through.
bool is_plain_count(const ast::Expression& expression, const std::vector<std::string>& bound);

// The one row of a projection whose items are all plain counts, each `count`, laid out as the
// aggregating projection lays out its items.
QueryRows count_row(const ast::Projection& projection, std::size_t count);

// The result of a non-optional MATCH of one chain directly followed by the query's final
// RETURN, `rows` being what the earlier clauses produced: the projection is fed the matches of
// each input row as they are found. Empty when the shape does not fit or the projection gives
// up; the clauses then run one by one over `rows`, which this leaves unchanged. Results and
// errors are those of the clause-by-clause run.
std::optional<Result<QueryRows>> try_streamed_match(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection,
                                                    const std::vector<Row>& rows);

}  // namespace tarn
