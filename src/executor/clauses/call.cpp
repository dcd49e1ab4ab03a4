// CALL: invokes a procedure once per current row and shapes each result row with YIELD.
#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/clauses/procedures.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

QueryError unknown_procedure(const ast::ProcedureCall& call) {
  return QueryError(QueryErrorKind::UnknownProcedure, ast::procedure_full_name(call));
}

// The argument list: the listed arguments evaluated in order; with none listed, the
// signature's parameters taken from query parameters, then variables, of the same name. A
// required parameter found nowhere empties the list: the procedure then runs without arguments.
Result<std::vector<Value>> evaluate_call_arguments(StatementRuntime& runtime,
                                                   const ast::ProcedureCall& call,
                                                   const Procedure& procedure, const Frame& frame) {
  std::vector<Value> arguments;
  if (!call.arguments.empty()) {
    for (const ast::Expression& argument : call.arguments) {
      auto value = runtime.evaluator().evaluate(argument, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      arguments.push_back(std::move(*value));
    }
    return arguments;
  }
  for (const ProcedureParameter& parameter : procedure.signature().parameters) {
    if (const Value* value = runtime.parameter(parameter.name)) {
      arguments.push_back(*value);
    } else if (const Value* variable = frame.variable(parameter.name)) {
      arguments.push_back(*variable);
    } else if (!parameter.optional) {
      return std::vector<Value>();
    }
  }
  return arguments;
}

// Writes one procedure result into `row`: every entry without YIELD or with YIELD *, else
// the named entries (null for a missing one) under their aliases.
void apply_yield_items(Row& row, ProcedureRow result,
                       const std::optional<ast::YieldClause>& yield) {
  const auto* listed =
      yield ? std::get_if<ast::YieldItems::Explicit>(&yield->items.value) : nullptr;
  if (listed == nullptr) {
    for (auto& [name, value] : result) insert_value(row, name, std::move(value));
    return;
  }
  for (const ast::YieldItem& item : listed->items) {
    Value value;
    for (auto& [name, entry] : result) {
      if (name == item.name) {
        value = entry;
        break;
      }
    }
    insert_value(row, item.alias ? *item.alias : item.name, std::move(value));
  }
}

// The YIELD ... WHERE filter, tested on each output row.
Result<bool> passes_yield_filter(StatementRuntime& runtime,
                                 const std::optional<ast::YieldClause>& yield, const Row& row,
                                 const Frame& base) {
  if (!yield || !yield->where_clause) return true;
  const Frame frame(base, row);
  auto test = runtime.evaluator().evaluate(*yield->where_clause, frame);
  if (!test) return std::unexpected(std::move(test.error()));
  return is_truthy(*test);
}

}  // namespace

ClauseRows execute_call_clause(StatementRuntime& runtime, const ast::CallClause& clause,
                               std::vector<Row> rows) {
  const ast::ProcedureCall& call = clause.procedure;
  std::shared_ptr<const Procedure> procedure =
      runtime.procedures().lookup(ast::procedure_full_name(call));
  if (procedure == nullptr) return std::unexpected(unknown_procedure(call));

  const Frame base(runtime.scope());
  std::vector<Row> output;
  auto emit = [&](Row row) -> Result<void> {
    auto keep = passes_yield_filter(runtime, clause.yield_items, row, base);
    if (!keep) return std::unexpected(std::move(keep.error()));
    if (*keep) output.push_back(std::move(row));
    return {};
  };

  if (rows.empty()) {
    // No rows: the procedure runs once, against the scope itself.
    auto arguments = evaluate_call_arguments(runtime, call, *procedure, base);
    if (!arguments) return std::unexpected(std::move(arguments.error()));
    auto results = procedure->invoke(std::move(*arguments));
    if (!results) return std::unexpected(std::move(results.error()));
    for (ProcedureRow& result : *results) {
      Row row{empty_schema(), {}};
      apply_yield_items(row, std::move(result), clause.yield_items);
      if (auto emitted = emit(std::move(row)); !emitted) return std::unexpected(emitted.error());
    }
    return output;
  }

  for (Row& input : rows) {
    std::vector<ProcedureRow> results;
    {
      const Frame frame(base, input);
      auto arguments = evaluate_call_arguments(runtime, call, *procedure, frame);
      if (!arguments) return std::unexpected(std::move(arguments.error()));
      auto invoked = procedure->invoke(std::move(*arguments));
      if (!invoked) return std::unexpected(std::move(invoked.error()));
      results = std::move(*invoked);
    }
    if (results.empty()) {
      output.push_back(std::move(input));
      continue;
    }
    for (ProcedureRow& result : results) {
      Row row = input;
      apply_yield_items(row, std::move(result), clause.yield_items);
      if (auto emitted = emit(std::move(row)); !emitted) return std::unexpected(emitted.error());
    }
  }
  return output;
}

}  // namespace tarn
