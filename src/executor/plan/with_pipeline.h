// A WITH right after a query's first MATCH kept in the pipeline rather than run over the
// MATCH's materialised rows: one that only passes the MATCH's variables on (and filters them)
// is folded into the MATCH, and one that renames or aggregates has its rows made by the same
// roads a RETURN after the MATCH takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "executor/clauses/clauses.h"
#include "executor/plan/part_plan.h"
#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn::ast {
struct Expression;
struct MatchClause;
struct Projection;
struct SingleQuery;
struct WithClause;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// `MATCH <pattern> WITH <variables or *> [WHERE c] <reading clauses> RETURN ...` as `MATCH
// <pattern> [WHERE c] <reading clauses> RETURN ...` (or the same up to a later WITH, which then
// stands where the RETURN does below), when the two give the same columns, rows, order and
// errors:
//   - the MATCH is the query's first clause, not optional, and has no WHERE of its own where
//     the WITH has one (the reference tests the WITH's after every match's);
//   - the WITH names each variable once, as itself, from the pattern (or is `*`), with no
//     DISTINCT, ORDER BY, SKIP or LIMIT;
//   - the clauses between the WITH and the RETURN, if any, are MATCH or OPTIONAL MATCH, and
//     none binds or reads a variable the WITH drops (the MATCH's rows would still bind it);
//   - the RETURN has no `*`, reads only what the WITH kept and the clauses between bind (a
//     dropped name would be an error there), and its SKIP, LIMIT, grouped sort keys and the
//     later arguments of its aggregates read nothing the scope could answer differently (the
//     scope holds the WITH's first row in one form, the MATCH's in the other);
//   - a later WITH standing for the RETURN has a WHERE (if any) that reads only its columns
//     and the names the RETURN may read.
// None for every other query.
std::optional<ast::SingleQuery> fold_pass_through_with(const ast::SingleQuery& query);

// drop-repeating-with: the query without a WITH that repeats the WITH before it, naming each of
// its columns as itself in the same order, with nothing more (no DISTINCT, `*`, WHERE, ORDER
// BY, SKIP or LIMIT): its rows are the earlier WITH's, column for column. None where no WITH
// repeats the one before it.
std::optional<ast::SingleQuery> drop_repeating_with(const ast::SingleQuery& query);

// Whether, for an aggregate call, the arguments after the first (evaluated once per group, over
// the scope alone) read no name: a rewrite that changes which row the scope holds keeps them.
bool later_aggregate_arguments_read_nothing(const ast::Expression& expression);

// Whether a RETURN reads the same over the rows of two forms of a query whose rows bind the
// names in `visible` in both, and whose scopes may hold different rows: it has no `*`, names
// no column as a name in `dropped`, its items read only `visible` (and properties of them), and
// its SKIP, LIMIT, grouped sort keys and the later arguments of its aggregates read nothing the
// scope could answer.
bool return_reads_kept(const ast::Projection& projection, const std::vector<std::string>& visible,
                       const std::vector<std::string>& dropped);

// `MATCH P WITH <keys>, <aggregates> RETURN <items> ORDER BY <sort> [SKIP s] [LIMIT l]` as
// `MATCH P WITH <keys>, <hidden keys>, <aggregates> ORDER BY <sort> [SKIP s] [LIMIT l] RETURN
// <items>`, so that only the groups the window keeps become rows, when the two agree:
//   - the WITH aggregates, with no DISTINCT, ORDER BY, SKIP, LIMIT or WHERE of its own;
//   - the RETURN neither aggregates nor is DISTINCT and has no `*`; each of its items and sort
//     keys is a WITH column, a property of a column that holds a node of the pattern, or a
//     constant, so none can fail on any row (the reference evaluates them on every row);
//   - SKIP and LIMIT are constants that are non-negative Integers.
// A sort key that is a property of a node column becomes a hidden grouping item of the WITH:
// a node's property is the same for every row of its group, so the groups and their order
// stay. None for every other query.
std::optional<ast::SingleQuery> push_return_window_into_with(const StatementRuntime& runtime,
                                                             const ast::SingleQuery& query);

// `MATCH P WITH <keys>, <aggregates> ORDER BY ..., v.k, ... [SKIP s] [LIMIT l] RETURN <items>`,
// v a column holding a node of P, as `MATCH P WITH <hidden key> = v.k, <keys>, <aggregates>
// ORDER BY ..., <hidden key>, ... RETURN <items>`: a node's property is the same for every row
// of its group (and reading it cannot fail), so the groups, their order and the sort are the
// same, and the sort reads a column. The WITH aggregates, with no DISTINCT, `*` or WHERE; the
// RETURN has no `*` (which would show the hidden column). None for every other query.
std::optional<ast::SingleQuery> group_sort_properties(const ast::SingleQuery& query);

// Whether the rows of `MATCH ... WITH ...`, a query's first two clauses, may come from the
// road a RETURN in the WITH's place would take (counted_match.h) with the reference's rows
// and errors: the WITH has no `*`, and no WHERE, or aggregates and its WHERE reads only its
// own columns (the scope beneath them is not the reference's while the rows are made).
bool with_rows_may_come_from_match(const ast::WithClause& with);

// The columns of the WITH that is `query`'s clause `with_at` that nothing after it reads: its
// own WHERE, ORDER BY, SKIP and LIMIT and every later clause, each a WITH or RETURN of explicit
// items whose expressions read only the names they spell, read other names only. Empty when some
// later clause may read any name. Such a column's values are never seen (skip-unread-columns).
std::vector<std::string> columns_unread_after_with(const ast::SingleQuery& query,
                                                   std::size_t with_at);

// Those rows, made by the kernel `plan` names. Empty when the kernel gives its rows up or
// gives no row (the reference's scope then keeps the MATCH's first row); the clauses then run
// one by one, as nothing has been written.
std::optional<Result<std::vector<Row>>> first_with_rows(StatementRuntime& runtime,
                                                        const CountedPlan& plan,
                                                        const ast::MatchClause& match,
                                                        const ast::WithClause& with,
                                                        const std::vector<std::string>& unread);

// The WITH's rows from what a RETURN in its place gave (`projected`, empty when that road gave
// its rows up), its WHERE applied. Empty as first_with_rows is: where the road gave up or gave
// no row; the clauses then run one by one.
std::optional<Result<std::vector<Row>>> with_rows_from_projection(
    StatementRuntime& runtime, const ast::WithClause& with,
    std::optional<Result<QueryRows>> projected);

}  // namespace tarn
