// UNWIND: one row per list element, the element bound under the clause's variable.
#include "ast/statement.h"
#include "executor/clauses.h"
#include "executor/evaluator.h"

namespace tarn {

// Evaluates the clause's list expression once per input row and emits a copy of that row for each
// element, keeping row order and then list order. Two rows that each give a three-element list
// produce six rows. A null or empty list drops its row, while a failed evaluation or any other
// non-list value ends the whole clause with an error.
Result<std::vector<Row>> execute_unwind_clause(ExpressionEvaluator& evaluator,
                                               const ast::UnwindClause& clause,
                                               const ExecutionContext& context,
                                               std::vector<Row> rows) {
  std::vector<Row> output;
  const Frame base(context);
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
      return std::unexpected(QueryError(
          QueryErrorKind::TypeMismatch,
          "UNWIND requires a list, got " + std::string(type_name(list))));
    }
    const auto [slot, schema] = extender.extend(row.schema);
    // A new variable gets the slot just past the row's values: with two values, slot 2 appends. A
    // smaller slot means the name is already bound, so its value is overwritten.
    const bool appends = slot == row.values.size();
    output.reserve(output.size() + elements->size());
    for (const Value& element : *elements) {
      Row next{schema, {}};
      // Sized by the extended schema, so the append below needs no second allocation.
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
