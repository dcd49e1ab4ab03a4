// execute_with_params: parse, build, then run.
#include "lib/engine.h"

#include <string>
#include <utility>

#include "ast/builder.h"
#include "grammar/parser.h"

namespace tarn {

std::expected<ExecutionResult, EngineError> execute_with_params(GraphStorage& storage,
                                                                std::string_view query,
                                                                ParameterMap parameters) {
  std::expected<grammar::ParseTree, grammar::GrammarError> tree =
      grammar::parse_rule(grammar::Rule::script, query);
  if (!tree) return std::unexpected(EngineError::parse(ParseError(std::move(tree.error()))));

  std::expected<std::vector<ast::Statement>, ParseError> statements =
      ast::build_statements(*tree);
  if (!statements) return std::unexpected(EngineError::parse(std::move(statements.error())));
  if (statements->size() != 1) {
    return std::unexpected(EngineError::execution(QueryError::invalid_argument(
        "execute() runs one statement, got " + std::to_string(statements->size()))));
  }

  (void)storage;
  (void)parameters;
  return std::unexpected(EngineError::execution(
      QueryError::internal("the query executor is not part of this build yet")));
}

}  // namespace tarn
