// hop-aggregate: an aggregating RETURN over a one-hop MATCH whose items read the matches only
// through stored properties of their records and the records themselves (project/hop_items.h).
// The start nodes are taken in the matcher's order and each one's lists walked as the matcher
// walks them, so the matches come in match order; they are gathered a run at a time (the
// start's, relationship's and far node's slots), then the run's properties read from the
// store's property columns by slot (the relationship's from its cell) and the run handed to
// the aggregating stream, which files each match as add_match would: groups in the order of
// their first matches, every aggregate fed in match order, the first failure in group and item
// order the one reported.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "executor/clauses/clauses.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
struct Projection;
}  // namespace ast

// Whether hop-aggregate takes `match` (one hop of labels and types only, no path, none of its
// variables bound around it; no WHERE, or one hop-ends-where decides on the stored entries of
// the relationship and its ends, match/hop_ends_where.h, whose start no WHERE seeks in the
// index) and `projection`.
bool aggregates_over_hop(StatementRuntime& runtime, const ast::MatchClause& match,
                         const ast::Projection& projection);

// Whether hop-slot-order applies to what hop-aggregate takes: the answer cannot show the order
// of the matches while the values it checks are Integers (HopItems::order_free).
bool aggregates_in_slot_order(StatementRuntime& runtime, const ast::MatchClause& match,
                              const ast::Projection& projection);

// The rows of `projection` over the matches of `match`, as the stream over them gives them;
// none when the shape does not fit after all (the caller streams the matches then). With
// `slot_order` (hop-slot-order), the matches are first taken in the relationships' slot order;
// where a value read could show that order (one that is no Integer or null, or a sum past 64
// bits), the stream is dropped and they are taken again in match order. The record columns
// named in `unread` are left unmade (ProjectionStream::leave_records_unmade).
std::optional<Result<QueryRows>> hop_aggregate(StatementRuntime& runtime,
                                               const ast::MatchClause& match,
                                               const ast::Projection& projection, bool slot_order,
                                               std::span<const std::string> unread = {});

}  // namespace tarn
