// The debug text of a query's plan, for tests: one line per operator, each operator's inputs
// indented beneath it, and the planner's rules that apply to an operator in brackets after it:
//
//   Return name [counted-match: stream, compiled-expression]
//     Match (p:Person) WHERE … [where-during-search, compiled-expression]
//
// A kernel or seek named here may still give its work up at run time (a stored value it does
// not handle, a label no node has), and the clause-by-clause road then answers. What depends
// on the rows of earlier clauses (a streamed match's LIMIT stop, a per-row shortest path's
// bound ends, a narrowed part whose variable an input row binds) is shown as the pattern
// allows it, or not at all. Subquery bodies are planned as they run and are not shown.
#pragma once

#include <string>

namespace tarn {

class StatementRuntime;

namespace ast {
struct Query;
}  // namespace ast

// Plans every part of `query` as the statement would, at its top level, and renders the plans.
std::string plan_debug_text(StatementRuntime& runtime, const ast::Query& query);

}  // namespace tarn
