// One clause of any kind, handed to the file that runs it.
#include "ast/statement.h"
#include "executor/clauses/clauses.h"

namespace tarn {

// Ownership of the rows passes to the one handler picked by the clause's kind, and what it
// returns, rows or an error, goes back to the caller unchanged.
ClauseRows execute_clause(StatementRuntime& runtime, const ast::Clause& clause,
                          std::vector<Row> rows) {
  using ast::ClauseKind;
  // Each case must pass get<> the same kind as its label. There is no default, so a compiler that
  // checks enum switches can point out a kind added without a case.
  switch (clause.kind()) {
    case ClauseKind::Match:
      return execute_match_clause(runtime, clause.get<ClauseKind::Match>(), std::move(rows));
    case ClauseKind::OptionalMatch:
      return execute_optional_match_clause(runtime, clause.get<ClauseKind::OptionalMatch>(),
                                           std::move(rows));
    case ClauseKind::Create:
      return execute_create_clause(runtime, clause.get<ClauseKind::Create>(), std::move(rows));
    case ClauseKind::Merge:
      return execute_merge_clause(runtime, clause.get<ClauseKind::Merge>(), std::move(rows));
    case ClauseKind::Delete:
      return execute_delete_clause(runtime, clause.get<ClauseKind::Delete>(), std::move(rows));
    case ClauseKind::Set:
      return execute_set_clause(runtime, clause.get<ClauseKind::Set>(), std::move(rows));
    case ClauseKind::Remove:
      return execute_remove_clause(runtime, clause.get<ClauseKind::Remove>(), std::move(rows));
    case ClauseKind::With:
      return execute_with_clause(runtime, clause.get<ClauseKind::With>(), std::move(rows));
    // RETURN does no work at this point: the rows come back as they arrived, with no projection
    // applied.
    case ClauseKind::Return:
      return rows;
    case ClauseKind::Unwind:
      return execute_unwind_clause(runtime, clause.get<ClauseKind::Unwind>(), std::move(rows));
    case ClauseKind::Foreach:
      return execute_foreach_clause(runtime, clause.get<ClauseKind::Foreach>(), std::move(rows));
    case ClauseKind::Call:
      return execute_call_clause(runtime, clause.get<ClauseKind::Call>(), std::move(rows));
  }
  // Every case returns, so this is reached only when kind() holds a value outside the cases above;
  // without it, control would run off the end of a non-void function.
  return std::unexpected(QueryError::internal("unknown clause kind"));
}

}  // namespace tarn
