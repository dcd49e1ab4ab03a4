// Test helpers: parse, build and print.
#include "build_helpers.h"

#include "ast/builder.h"
#include "ast/debug_text.h"
#include "grammar/parser.h"

namespace tarn::ast::testing {
namespace {

// Turns a query into text in one pass: parse it under the script rule, build its statements, then
// let a callback pick out and print the part a test wants. A failure in either step comes back as
// the result string, so it shows up in the test's own comparison, and only grammar errors carry
// the "parse: " prefix. The callback runs only once both steps have succeeded.
template <class Read>
std::string built(std::string_view query, Read read) {
  auto tree = grammar::parse_rule(grammar::Rule::script, query);
  if (!tree) return "parse: " + tree.error().text();
  auto statements = build_statements(*tree);
  if (!statements) return statements.error().text();
  return read(*statements);
}

}  // namespace

std::string statements_text(std::string_view query) {
  return built(query, [](const std::vector<Statement>& statements) {
    std::string out;
    for (const Statement& statement : statements) {
      if (!out.empty()) out += '\n';
      append_statement_debug(out, statement);
    }
    return out;
  });
}

std::string first_clause_text(std::string_view query) {
  return built(query, [](const std::vector<Statement>& statements) -> std::string {
    const Query* query = statements.at(0).query();
    if (query == nullptr) return "not a query";
    return debug_text(query->parts.at(0).clauses.at(0));
  });
}

std::string expression_text(std::string_view expression) {
  std::string query = "RETURN " + std::string(expression);
  return built(query, [](const std::vector<Statement>& statements) -> std::string {
    // The fixed RETURN prefix makes the first statement a query, so the pointer is used without a
    // null test.
    const Query* query = statements.at(0).query();
    const Clause& clause = query->parts.at(0).clauses.at(0);
    const Projection& projection = clause.get<ClauseKind::Return>().projection;
    // Throws std::bad_variant_access when the items hold another alternative than an explicit
    // list.
    const auto& items = std::get<ProjectionItems::Explicit>(projection.items.value).items;
    return debug_text(items.at(0).expression);
  });
}

}  // namespace tarn::ast::testing
