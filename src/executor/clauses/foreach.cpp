// FOREACH: the lists of every row are evaluated first; then, for each element, the body's
// clauses run in order from one empty row, each over the rows the one before produced, so a
// clause sees what an earlier clause of the body bound. The input rows come back unchanged.
#include "ast/statement.h"
#include "executor/clauses/updating.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

ClauseRows run_update(StatementRuntime& runtime, const ast::ForeachUpdate& update,
                      const Frame& context, std::vector<Row> rows) {
  using Kind = ast::ForeachUpdateKind;
  switch (update.kind()) {
    case Kind::Create:
      return create_rows(runtime, std::get<ast::CreateClause>(update.value).pattern.parts, context,
                         std::move(rows));
    case Kind::Merge:
      return merge_rows(runtime, std::get<ast::MergeClause>(update.value), context,
                        std::move(rows));
    case Kind::Set:
      return set_rows(runtime, std::get<ast::SetClause>(update.value).items, context,
                      std::move(rows));
    case Kind::Delete:
      return delete_rows(runtime, std::get<ast::DeleteClause>(update.value), context,
                         std::move(rows));
    case Kind::Remove:
      return remove_rows(runtime, std::get<ast::RemoveClause>(update.value).items, context,
                         std::move(rows));
    case Kind::Foreach:
      return foreach_rows(runtime, std::get<ast::ForeachClause>(update.value), context,
                          std::move(rows));
  }
  return std::unexpected(QueryError::internal("unknown FOREACH clause kind"));
}

}  // namespace

ClauseRows foreach_rows(StatementRuntime& runtime, const ast::ForeachClause& clause,
                        const Frame& context, std::vector<Row> rows) {
  // Any other value than a list, null included, runs nothing for its row.
  std::vector<std::pair<std::size_t, Value>> work;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Frame frame(context, rows[i]);
    auto list = runtime.evaluator().evaluate(clause.expression, frame);
    if (!list) return std::unexpected(std::move(list.error()));
    if (list->as_list() != nullptr) work.emplace_back(i, std::move(*list));
  }
  for (const auto& [index, list] : work) {
    const Frame row_frame(context, rows[index]);
    for (const Value& element : *list.as_list()) {
      const Frame element_frame(row_frame, clause.variable, element);
      std::vector<Row> body = unit_rows();
      for (const ast::ForeachUpdate& update : clause.clauses) {
        auto next = run_update(runtime, update, element_frame, std::move(body));
        if (!next) return next;
        body = std::move(*next);
      }
    }
  }
  return rows;
}

ClauseRows execute_foreach_clause(StatementRuntime& runtime, const ast::ForeachClause& clause,
                                  std::vector<Row> rows) {
  return foreach_rows(runtime, clause, Frame(runtime.scope()), std::move(rows));
}

}  // namespace tarn
