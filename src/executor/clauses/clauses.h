// The clauses, one file each in this folder. Every clause has one shape: it takes the
// statement's runtime, its own syntax node and the rows the previous clause produced, and
// returns the rows it produces. The clause loop (single_query.cpp) calls them in text order.
#pragma once

#include <string>
#include <vector>

#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Clause;
struct Expression;
struct MatchClause;
struct CreateClause;
struct MergeClause;
struct DeleteClause;
struct SetClause;
struct RemoveClause;
struct WithClause;
struct UnwindClause;
struct ForeachClause;
struct CallClause;
struct ReturnClause;
}  // namespace ast

using ClauseRows = Result<std::vector<Row>>;

// match.cpp
[[nodiscard]] ClauseRows execute_match_clause(StatementRuntime& runtime,
                                              const ast::MatchClause& clause,
                                              std::vector<Row> rows);
[[nodiscard]] ClauseRows execute_optional_match_clause(StatementRuntime& runtime,
                                                       const ast::MatchClause& clause,
                                                       std::vector<Row> rows);
// create.cpp
[[nodiscard]] ClauseRows execute_create_clause(StatementRuntime& runtime,
                                               const ast::CreateClause& clause,
                                               std::vector<Row> rows);
// merge.cpp
[[nodiscard]] ClauseRows execute_merge_clause(StatementRuntime& runtime,
                                              const ast::MergeClause& clause,
                                              std::vector<Row> rows);
// delete.cpp
[[nodiscard]] ClauseRows execute_delete_clause(StatementRuntime& runtime,
                                               const ast::DeleteClause& clause,
                                               std::vector<Row> rows);
// set.cpp
[[nodiscard]] ClauseRows execute_set_clause(StatementRuntime& runtime, const ast::SetClause& clause,
                                            std::vector<Row> rows);
// remove.cpp
[[nodiscard]] ClauseRows execute_remove_clause(StatementRuntime& runtime,
                                               const ast::RemoveClause& clause,
                                               std::vector<Row> rows);
// with.cpp
[[nodiscard]] ClauseRows execute_with_clause(StatementRuntime& runtime,
                                             const ast::WithClause& clause, std::vector<Row> rows);
// The WHERE of an aggregating WITH over the rows its projection grouped, which alone it sees.
[[nodiscard]] ClauseRows filter_grouped_rows(StatementRuntime& runtime,
                                             const ast::Expression& where, std::vector<Row> rows);
// unwind.cpp
[[nodiscard]] ClauseRows execute_unwind_clause(StatementRuntime& runtime,
                                               const ast::UnwindClause& clause,
                                               std::vector<Row> rows);
// foreach.cpp
[[nodiscard]] ClauseRows execute_foreach_clause(StatementRuntime& runtime,
                                                const ast::ForeachClause& clause,
                                                std::vector<Row> rows);
// call.cpp: fails with "Unknown procedure: <full name>" before looking at any row when the
// runtime's procedures lack the procedure.
[[nodiscard]] ClauseRows execute_call_clause(StatementRuntime& runtime,
                                             const ast::CallClause& clause, std::vector<Row> rows);

// What a query gives: its columns and its rows.
struct QueryRows {
  std::vector<std::string> columns;
  std::vector<Row> rows;
};

// return.cpp: the clause loop defers RETURN and projects the rows the last clause left.
[[nodiscard]] Result<QueryRows> execute_return_clause(StatementRuntime& runtime,
                                                      const ast::ReturnClause& clause,
                                                      std::vector<Row> rows);

// The clause of any kind (dispatch.cpp), shared by the clause loop and clauses holding
// clauses. RETURN passes its rows on unchanged: the clause loop projects the last one.
[[nodiscard]] ClauseRows execute_clause(StatementRuntime& runtime, const ast::Clause& clause,
                                        std::vector<Row> rows);

}  // namespace tarn
