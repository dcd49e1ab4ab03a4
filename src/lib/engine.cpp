// execute_with_params: parse, build, then run.
#include "lib/engine.h"

#include <new>
#include <string>
#include <utility>

#include "ast/builder.h"
#include "executor/functions/registry.h"
#include "grammar/parser.h"

namespace tarn {

namespace {

std::expected<ExecutionResult, EngineError> parse_build_and_run(GraphStorage& storage,
                                                                std::string_view query,
                                                                ParameterMap parameters) {
  std::expected<grammar::ParseTree, grammar::GrammarError> tree =
      grammar::parse_rule(grammar::Rule::script, query);
  if (!tree) return std::unexpected(EngineError::parse(ast::parse_error_of(tree.error())));

  std::expected<std::vector<ast::Statement>, ParseError> statements = ast::build_statements(*tree);
  if (!statements) return std::unexpected(EngineError::parse(std::move(statements.error())));
  if (statements->size() > 1) {
    return std::unexpected(EngineError::execution(QueryError::invalid_argument(
        "execute() runs one statement, got " + std::to_string(statements->size()))));
  }

  // Built once, on the first call (safely against concurrent first calls), and only read after:
  // filling it costs far more than a short statement.
  static const FunctionRegistry functions = build_function_registry();
  QueryExecutor executor{storage, functions, std::move(parameters)};
  // `script` never yields an empty list, but an empty one would give an empty result.
  if (statements->empty()) return ExecutionResult{{}, {}, new_query_statistics()};
  Result<ExecutionResult> executed = execute_statement(executor, statements->front());
  if (!executed) return std::unexpected(EngineError::execution(std::move(executed.error())));
  return std::move(*executed);
}

}  // namespace

std::expected<ExecutionResult, EngineError> execute_with_params(GraphStorage& storage,
                                                                std::string_view query,
                                                                ParameterMap parameters) {
  // The executor turns allocation failure while running into its error; parsing, building and
  // the function registry allocate too, before and around it.
  try {
    return parse_build_and_run(storage, query, std::move(parameters));
  } catch (const std::bad_alloc&) {
    return std::unexpected(EngineError::execution(QueryError::out_of_memory()));
  }
}

}  // namespace tarn
