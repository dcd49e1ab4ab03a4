// `MATCH <one chain> [WHERE ...] RETURN ...`: the RETURN projects each row as the matcher
// finds it, so no row of the match is kept (and for counts alone, without WHERE, none is
// built).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "executor/clauses/clauses.h"
#include "executor/plan/part_plan.h"
#include "result/error.h"

namespace tarn {

class ProjectionStream;
class StatementRuntime;

namespace ast {
struct MatchClause;
struct Projection;
struct Expression;
}  // namespace ast

// The rows of a projection (a RETURN's or the first WITH's) fed straight from `match`, the
// first clause of its part, by the kernel the planner chose for it
// (plan_counted_projection). Empty when the kernel gives up; the part then runs clause by
// clause. Results and errors are those of the clause-by-clause run. A node or relationship
// column named in `unread` may be left null (nothing reads it).
std::optional<Result<QueryRows>> run_counted_projection(StatementRuntime& runtime,
                                                        const CountedPlan& plan,
                                                        const ast::MatchClause& match,
                                                        const ast::Projection& projection,
                                                        std::span<const std::string> unread = {});

// count(*), or count(v) of a variable in `bound`, brackets looked through.
bool is_plain_count(const ast::Expression& expression, const std::vector<std::string>& bound);

// The one row of a projection whose items are all plain counts, each `count`, laid out as the
// aggregating projection lays out its items.
QueryRows count_row(const ast::Projection& projection, std::size_t count);
// The same with each item's own count, `counts[i]` for the projection's item i.
QueryRows counts_row(const ast::Projection& projection, std::span<const std::size_t> counts);

// The result of a MATCH (OPTIONAL MATCH with `optional`) of one chain directly followed by the
// query's final RETURN whose window reads no variable (the planner's streamed-match), `rows`
// being what the earlier clauses produced: the projection is fed the matches of each input row
// as they are found, or the input row with the pattern's variables null where an optional
// match finds none. Empty when the input rows' layouts or the projection do not fit or it gives up;
// the clauses then run one by one over `rows`, which this leaves unchanged. Results and errors are
// those of the clause-by-clause run.
std::optional<Result<QueryRows>> try_streamed_match(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection,
                                                    const std::vector<Row>& rows, bool optional);

// The rows `stream` fed to its end, under the projection's column names, or its error.
Result<QueryRows> finished_rows(ProjectionStream& stream, const ast::Projection& projection);

// start-node-ids: the query `first` (a MATCH of one node v) `optional` (an OPTIONAL MATCH of a
// chain from v) and the final RETURN, as try_streamed_match over the first MATCH's rows would
// answer it, but with v's matches kept as node ids and the optional chain started at each
// stored node: the store is the same for both clauses, so the node a row would hold is the one
// the store holds. The first MATCH runs whole first, so its errors come before any of the
// optional match's. Empty, with the scope as it found it, when the projection does not fit or
// gives up; the clauses then run one by one from the first. `batched` (hop-batches, an
// optional chain of one single hop the plan found fit): the starts' candidates are found a
// window of starts at a time (match/hop_batch.h); `per_start` (start-aggregates, with
// `batched`): the RETURN takes each start's matches at once (project/start_aggregates.h). A
// node or relationship column named in `unread` may be left null (nothing reads it).
std::optional<Result<QueryRows>> optional_match_over_start_nodes(
    StatementRuntime& runtime, const ast::MatchClause& first, const ast::MatchClause& optional,
    const ast::Projection& projection, bool batched, bool per_start,
    std::span<const std::string> unread = {});

}  // namespace tarn
