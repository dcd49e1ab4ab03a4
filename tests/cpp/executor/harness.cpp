// The end-to-end harness of the executor tests.
#include "harness.h"

#include "ast/builder.h"
#include "grammar/parser.h"

namespace tarn::testing {
namespace {

// Appends to out and calls itself for list items and map entries, so strings are quoted at every
// depth: a list of 1 and the text a gives [1, 'a'], which keeps the text 1 apart from the number.
void render_value(std::string& out, const Value& value) {
  if (const std::string* text = value.as_string()) {
    out += "'" + *text + "'";
    return;
  }
  if (const std::vector<Value>* items = value.as_list()) {
    out += "[";
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (i > 0) out += ", ";
      render_value(out, (*items)[i]);
    }
    out += "]";
    return;
  }
  if (const ValueMap* map = value.as_map()) {
    out += "{";
    bool first = true;
    for (const auto& [key, entry] : *map) {
      if (!first) out += ", ";
      first = false;
      out += key + ": ";
      render_value(out, entry);
    }
    out += "}";
    return;
  }
  if (value.as_float() != nullptr) {
    out += format_value_debug(value);  // Float(1.0): keeps 1 and 1.0 apart
    return;
  }
  // What is left, such as integers and null, takes the plain form: 10, null.
  out += format_value(value);
}

}  // namespace

// Values pair with the schema's names by position, so the schema needs a name for every value.
std::string render_row(const Row& row) {
  std::string out;
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    if (i > 0) out += ", ";
    out += row.schema->names()[i] + ": ";
    render_value(out, row.values[i]);
  }
  return out;
}

// Each stage that fails returns at once with its error text; only parse errors get a prefix here.
// Writes go to the caller's storage, so later calls on it see them.
Outcome run_query(GraphStorage& storage, std::string_view text, ParameterMap parameters,
                  const ProcedureRegistry* procedures, InterruptCheck interrupt) {
  Outcome outcome;
  auto tree = grammar::parse_rule(grammar::Rule::script, text);
  if (!tree) {
    outcome.error = "Parse error: " + tree.error().text();
    return outcome;
  }
  auto statements = ast::build_statements(*tree);
  if (!statements) {
    outcome.error = statements.error().text();
    return outcome;
  }
  FunctionRegistry functions = build_function_registry();
  QueryExecutor executor{storage, functions, std::move(parameters), procedures, interrupt};
  // Only the first statement runs; later ones in the text are built but not executed.
  auto result = execute_statement(executor, statements->front());
  if (!result) {
    outcome.error = result.error().text();
    return outcome;
  }
  outcome.ok = true;
  outcome.columns = result->columns;
  for (const Row& row : result->rows) outcome.rows.push_back(render_row(row));
  outcome.statistics = result->statistics;
  return outcome;
}

// Starts from an empty graph that is dropped on return, so no data carries over between calls.
Outcome run_query(std::string_view text, ParameterMap parameters,
                  const ProcedureRegistry* procedures) {
  GraphStorage storage;
  return run_query(storage, text, std::move(parameters), procedures);
}

}  // namespace tarn::testing
