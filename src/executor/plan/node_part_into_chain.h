// `MATCH (a:L {m}), <chain through a> ...` as `MATCH <chain through (a:L {m})> ...`: the lone
// node part keeps, of the chain's rows, those whose `a` it matches, so one chain with the
// node's labels and map where `a` first stands gives the same rows, without the product of
// the two parts the reference filters.
#pragma once

#include <optional>

namespace tarn::ast {
struct SingleQuery;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// The part with its first clause, `MATCH (a:L {m}), [p =] <chain> [WHERE w]` (the parts in
// either order), joined as `MATCH [p =] <chain, a's first node pattern given L and m> [WHERE w]`
// when the two agree:
//   - the lone part is one node pattern with no path name, bound by no earlier name; the chain
//     names it, with no property map at its first node pattern of it; a lone part with a map
//     joins only a chain starting at `a` (elsewhere, the chain matched from each node the
//     map seeks is the better road);
//   - m reads no name the pattern binds, and the chain's maps do not read `a`;
//   - w and every property map cannot fail;
//   - the joined MATCH feeds a count of the chain (one row, whatever the order of its matches),
//     or counts grouped by its far node where the rows keep their order: the lone part first
//     and the chain starting at `a`, unlabelled there (start-major, as the reference joins
//     them), or the chain first and `a` past its start (the chain's own order, each row kept
//     or not).
// None for every other part.
std::optional<ast::SingleQuery> node_part_into_chain(StatementRuntime& runtime,
                                                     const ast::SingleQuery& query);

}  // namespace tarn
