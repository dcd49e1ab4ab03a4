// execute_with_params: parse, build, then run; execute_remembered: the same through a cache.
#include "lib/engine.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "ast/builder.h"
#include "executor/functions/registry.h"
#include "grammar/parser.h"

namespace tarn {

namespace {

const FunctionRegistry& function_registry() {
  // Built once, on the first call (safely against concurrent first calls), and only read after:
  // filling it costs far more than a short statement.
  static const FunctionRegistry functions = build_function_registry();
  return functions;
}

// The statements of the whole text, every one built, or the first parse or build error.
std::expected<std::vector<ast::Statement>, EngineError> parse_and_build(std::string_view query) {
  std::expected<grammar::ParseTree, grammar::GrammarError> tree =
      grammar::parse_rule(grammar::Rule::script, query);
  if (!tree) return std::unexpected(EngineError::parse(ast::parse_error_of(tree.error())));

  std::expected<std::vector<ast::Statement>, ParseError> statements = ast::build_statements(*tree);
  if (!statements) return std::unexpected(EngineError::parse(std::move(statements.error())));
  if (statements->size() > 1) {
    return std::unexpected(EngineError::execution(QueryError::invalid_argument(
        "execute() runs one statement, got " + std::to_string(statements->size()))));
  }
  return std::move(*statements);
}

std::expected<ExecutionResult, EngineError> run(GraphStorage& storage,
                                                const ast::Statement& statement,
                                                ParameterMap parameters, InterruptCheck interrupt,
                                                bool reference_only) {
  QueryExecutor executor{storage, function_registry(), std::move(parameters),
                         nullptr, interrupt,           reference_only};
  Result<ExecutionResult> executed = execute_statement(executor, statement);
  if (!executed) return std::unexpected(EngineError::execution(std::move(executed.error())));
  return std::move(*executed);
}

std::expected<ExecutionResult, EngineError> parse_build_and_run(
    StatementCache* cache, GraphStorage& storage, std::string_view query, ParameterMap parameters,
    InterruptCheck interrupt, bool reference_only) {
  if (cache != nullptr) {
    if (std::shared_ptr<const ast::Statement> known = cache->find(query)) {
      return run(storage, *known, std::move(parameters), interrupt, reference_only);
    }
  }
  auto statements = parse_and_build(query);
  if (!statements) return std::unexpected(std::move(statements.error()));
  // `script` never yields an empty list, but an empty one would give an empty result.
  if (statements->empty()) return ExecutionResult{{}, {}, new_query_statistics()};
  if (cache == nullptr) {
    return run(storage, statements->front(), std::move(parameters), interrupt, reference_only);
  }
  auto built = std::make_shared<const ast::Statement>(std::move(statements->front()));
  cache->remember(query, built);
  return run(storage, *built, std::move(parameters), interrupt, reference_only);
}

std::expected<ExecutionResult, EngineError> guarded_run(
    StatementCache* cache, GraphStorage& storage, std::string_view query, ParameterMap parameters,
    InterruptCheck interrupt, bool reference_only) {
  // The executor turns allocation failure while running into its error; parsing, building and
  // the function registry allocate too, before and around it.
  try {
    return parse_build_and_run(cache, storage, query, std::move(parameters), interrupt,
                               reference_only);
  } catch (const std::bad_alloc&) {
    return std::unexpected(EngineError::execution(QueryError::out_of_memory()));
  }
}

}  // namespace

std::expected<ExecutionResult, EngineError> execute_with_params(GraphStorage& storage,
                                                                std::string_view query,
                                                                ParameterMap parameters,
                                                                InterruptCheck interrupt,
                                                                bool reference_only) {
  return guarded_run(nullptr, storage, query, std::move(parameters), interrupt, reference_only);
}

std::expected<ExecutionResult, EngineError> execute_remembered(
    StatementCache& cache, GraphStorage& storage, std::string_view query, ParameterMap parameters,
    InterruptCheck interrupt, bool reference_only) {
  return guarded_run(&cache, storage, query, std::move(parameters), interrupt, reference_only);
}

}  // namespace tarn
