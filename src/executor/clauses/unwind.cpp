// UNWIND: one row per list element, the element bound under the clause's variable.
#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/runtime/runtime.h"

namespace tarn {

ClauseRows execute_unwind_clause(StatementRuntime& runtime, const ast::UnwindClause& clause,
                                 std::vector<Row> rows) {
  ExpressionEvaluator& evaluator = runtime.evaluator();
  std::vector<Row> output;
  const Frame base(runtime.scope());
  SchemaExtender extender(clause.variable);
  for (const Row& row : rows) {
    Value list;
    {
      const Frame frame(base, row);
      auto value = evaluator.evaluate(clause.expression, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      list = std::move(*value);
    }
    if (list.is_null()) continue;
    const std::vector<Value>* elements = list.as_list();
    if (elements == nullptr) {
      return std::unexpected(
          QueryError(QueryErrorKind::TypeMismatch,
                     "UNWIND requires a list, got " + std::string(type_name(list))));
    }
    const auto [slot, schema] = extender.extend(row.schema);
    const bool appends = slot == row.values.size();
    // No reserve for this row's elements: an exact reserve per input row would copy every row
    // made so far each time, where the vector's own doubling copies each row a few times.
    for (const Value& element : *elements) {
      if (auto polled = runtime.poll_interrupt(); !polled) return std::unexpected(polled.error());
      Row next{schema, {}};
      next.values.reserve(schema->size());
      next.values.assign(row.values.begin(), row.values.end());
      if (appends) {
        next.values.push_back(element);
      } else {
        next.values[slot] = element;
      }
      output.push_back(std::move(next));
    }
  }
  return output;
}

}  // namespace tarn
