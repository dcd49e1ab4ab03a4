// A WITH that only names values for the RETURN after it, inlined: its items take the places of
// the names that read them, so the MATCH feeds the RETURN directly and no row of the WITH is
// made.
#pragma once

#include <optional>

#include "ast/statement.h"

namespace tarn {

class StatementRuntime;

// `MATCH P WITH e1 AS a, e2 AS b [WHERE c] [window] RETURN ...` as
// `MATCH P [WHERE c'] RETURN ...' [window']`,
// where c' and the RETURN read e1 and e2 in place of a and b, when the two agree:
//   - the MATCH is the query's first clause, not optional, its parts chains, and it has no
//     WHERE of its own where the WITH has one;
//   - the WITH neither aggregates nor is DISTINCT, has no `*`, and each item is named once and
//     aliased (or a variable as itself);
//   - each item cannot fail over the match (the written part evaluates every item on every
//     match before the WHERE), or, where `may_rerun`, gives one value per match and is read on
//     every match in the inlined form: by the WHERE's first operand (left of AND, OR and XOR),
//     or, without a WHERE and a window, by a grouping key, the operand of an aggregate or an
//     item of a RETURN without SKIP or LIMIT. The inlined run then fails wherever the written
//     one does, though perhaps with another of its errors first: an error of it is met again
//     by running the part as written (`reruns_on_error`);
//   - a WITH with ORDER BY, SKIP or LIMIT has no WHERE, and hands them to a RETURN that has
//     none of its own, is not DISTINCT and does not group, whose items cannot fail over any
//     match (the reference evaluates them on the rows the window keeps alone), and none of
//     whose items is named like a name the inlined sort keys read;
//   - its WHERE cannot fail either, and reads only the WITH's columns;
//   - the RETURN has no `*`, reads only the WITH's columns (through the walk that knows every
//     name an expression reads; in an item, comprehensions, EXISTS over MATCH clauses and pattern
//     predicates too, whose patterns name only columns that hold a variable, which they are
//     renamed to, or names the match does not bind, and which bind no name an item reads), no
//     item of it is named like a variable the inlined items read,
//     its SKIP and LIMIT read no variable, and a grouping RETURN's sort keys read only its own
//     items (they see the scope beneath the groups, which differs between the two forms).
// The RETURN keeps its column names: each item keeps its name as an alias. None for every
// other query.
struct InlinedWith {
  ast::SingleQuery query;
  // An item that may fail was inlined: an error of the inlined run stands only once the part
  // as written meets it.
  bool reruns_on_error = false;
};
std::optional<InlinedWith> inline_renaming_with(const StatementRuntime& runtime,
                                                const ast::SingleQuery& query, bool may_rerun);

}  // namespace tarn
