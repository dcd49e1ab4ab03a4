// MATCH and OPTIONAL MATCH inside an EXISTS body. Rows are handed on one at a time, so the
// body can stop at the first row it needs no more than, and a single chain stops its search
// there too. A condition keeps a row only when it is the Boolean true.
#pragma once

#include <functional>

#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct Query;
}  // namespace ast

// Takes one row; true when the taker needs no more rows.
using RowSink = std::function<Result<bool>(Row)>;

// The clause's rows for `input`, in the clause loop's order, evaluated in the runtime's scope
// and handed to `sink` until it needs no more: each match merged over the input row and kept
// by the condition, or, for an optional clause where none is kept, the input row with the
// pattern's variables null. Whether the sink needed no more. With `rows_unread` (the sink
// only asks whether a row comes), a single chain's match the compiled WHERE passed is handed
// on as an empty row, none of its values made.
[[nodiscard]] Result<bool> match_rows_for(StatementRuntime& runtime, const ast::MatchClause& clause,
                                          bool optional, const Row& input, RowMerger& merger,
                                          const RowSink& sink, bool rows_unread = false);

// Whether a part of the EXISTS body `body` starts with a MATCH of one chain, whose matcher
// first_match_rows_for keeps (kept-subquery-match).
bool keeps_first_match(const ast::Query& body);

// match_rows_for for the first clause of an EXISTS body evaluated for the row `outer` binds,
// run in a scope that holds nothing but reaches `outer`, and the unit row as input.
// kept-subquery-match: a single chain's matcher and compiled WHERE are made once for the
// clause and kept across the rows of the statement, rebound to each row's frame.
[[nodiscard]] Result<bool> first_match_rows_for(StatementRuntime& runtime,
                                                const ast::MatchClause& clause, bool optional,
                                                const Frame& outer, RowMerger& merger,
                                                const RowSink& sink, bool rows_unread = false);

}  // namespace tarn
