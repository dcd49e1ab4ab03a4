// Consecutive MATCH clauses whose patterns share no variable: the reference matches the later
// clause once per row of the earlier ones and joins the rows, which is what one MATCH of all
// their parts does (left-major, no relationship uniqueness across parts); as one MATCH, a count
// or a LIMIT over them is taken by the kernels over unconnected parts, which build no joined
// row they do not return.
#pragma once

#include <optional>

namespace tarn::ast {
struct SingleQuery;
}  // namespace tarn::ast

namespace tarn {

class StatementRuntime;

// `MATCH P1 [WHERE w1] MATCH P2 [WHERE w2] ... RETURN ...` as `MATCH P1, P2, ... WHERE w1 AND
// w2 AND ... RETURN ...`, when the two agree and the joined form is counted without
// its rows (product-of-unconnected-parts, unconnected-parts-under-limit or count-across-parts):
//   - the part is plain MATCH clauses of chains and its RETURN, nothing around it binding the
//     patterns' names;
//   - the patterns share no name, no property map reads a name any of them binds, and no WHERE
//     reads a name only a later clause binds (it would be unbound as written);
//   - the kernel's own conditions hold for the joined form: without a WHERE, the parts are
//     matched in text order and an empty one ends the match, as it ends the clauses; under a
//     WHERE (count-across-parts), the WHERE and maps cannot fail and no conjunct answers alike
//     arguments differently, so testing an earlier WHERE on joined rows, not on its clause's
//     own rows, can show nothing;
//   - no joining conjunct is an equality, which the later clause seeks by per row as written
//     (where-index-seek) and split-unconnected-match would split back into these clauses;
//   - or else split-unconnected-match splits the joined form, and a later clause's WHERE holds
//     a conjunct that reads only what the clauses before it bind, which the split then tests
//     on the earlier part's rows (split as written, no such conjunct is left, so the two
//     rules do not undo each other).
// None for every other query.
std::optional<ast::SingleQuery> merge_unconnected_matches(StatementRuntime& runtime,
                                                          const ast::SingleQuery& query);

}  // namespace tarn
