// ARCHITECTURE.md follows one query down its road and quotes that query's plan. This test reads
// both, the query and the quoted plan, from the file and plans the query, so the notes cannot
// drift from what the planner does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "ast/builder.h"
#include "ast/statement.h"
#include "executor/clauses/procedures.h"
#include "executor/functions/registry.h"
#include "executor/plan/plan_text.h"
#include "executor/plan/planner.h"
#include "executor/runtime/runtime.h"
#include "grammar/parser.h"
#include "graph/storage.h"

namespace tarn {
namespace {

std::string architecture_notes() {
  std::ifstream file(TARN_ARCHITECTURE_NOTES);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text between `open` and the next `close` after it, or empty.
std::string between(const std::string& text, std::string_view open, std::string_view close) {
  const std::size_t start = text.find(open);
  if (start == std::string::npos) return {};
  const std::size_t from = start + open.size();
  const std::size_t end = text.find(close, from);
  return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

// The fenced `plan` block with its list indent taken off each line.
std::string quoted_plan(const std::string& notes) {
  const std::size_t fence = notes.find("```plan\n");
  if (fence == std::string::npos) return {};
  const std::size_t line_start = notes.rfind('\n', fence) + 1;
  const std::size_t indent = fence - line_start;
  std::istringstream block(between(notes.substr(fence), "```plan\n", "```"));
  std::string plan;
  for (std::string line; std::getline(block, line);) {
    if (line.size() <= indent) continue;  // the closing fence's own indent
    plan += line.substr(indent) + "\n";
  }
  return plan;
}

TEST(ArchitectureNotes, QuoteThePlanOfTheirExampleQuery) {
  const std::string notes = architecture_notes();
  ASSERT_FALSE(notes.empty()) << "cannot read " << TARN_ARCHITECTURE_NOTES;
  const std::string road = between(notes, "## The road of one query", "\n## ");
  const std::string query = between(road, "g.execute(\"", "\", {\"min\": 30})");
  ASSERT_FALSE(query.empty()) << "the example query is not where the notes put it";
  const std::string quoted = quoted_plan(road);
  ASSERT_FALSE(quoted.empty()) << "the road quotes no plan";

  auto tree = grammar::parse_rule(grammar::Rule::script, query);
  ASSERT_TRUE(tree.has_value()) << query;
  auto statements = ast::build_statements(*tree);
  ASSERT_TRUE(statements.has_value()) << query;
  GraphStorage storage;
  const FunctionRegistry functions = build_function_registry();
  const ProcedureRegistry procedures;
  ParameterMap parameters;
  parameters.emplace("min", Value::integer(30));
  StatementRuntime runtime(storage, functions, procedures, parameters, RuntimeServices{}, nullptr,
                           plan_rules(false));
  EXPECT_EQ(plan_debug_text(runtime, *statements->front().query()), quoted);
}

}  // namespace
}  // namespace tarn
