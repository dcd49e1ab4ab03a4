// Deep input: long folds parse within the grammar's nesting bound but would build trees as
// deep as the text is long. The builder refuses trees deeper than kMaxTreeDepth, so every
// later recursive pass stays on the stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "ast/builder.h"
#include "ast/debug_text.h"
#include "build_helpers.h"
#include "grammar/parser.h"

namespace tarn::ast {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The error text of building `query`, or "built".
std::string build_outcome(const std::string& query) {
  auto tree = grammar::parse_rule(grammar::Rule::script, query);
  if (!tree) return "parse failed: " + tree.error().text().substr(0, 200);
  auto statements = build_statements(*tree);
  return statements ? "built" : statements.error().text();
}

void expect_call_limit_at_column(const std::string& query, std::string_view column) {
  std::string text = build_outcome(query);
  EXPECT_TRUE(text.starts_with("Parse error:  --> 1:" + std::string(column) + "\n"))
      << text.substr(0, 120);
  EXPECT_TRUE(text.ends_with("= call limit reached"))
      << text.substr(text.size() - std::min<std::size_t>(text.size(), 120));
}

TEST(BuildDepth, LongFoldsEndInTheCallLimitError) {
  expect_call_limit_at_column("RETURN 1" + repeat("+1", 99'999), "8");
  expect_call_limit_at_column("RETURN " + repeat("NOT ", 100'000) + "true", "8");
  expect_call_limit_at_column("RETURN a" + repeat(".b", 100'000), "8");
  expect_call_limit_at_column("RETURN l" + repeat("[0]", 100'000), "8");
  expect_call_limit_at_column("RETURN " + repeat("-", 100'000) + "x", "8");
  expect_call_limit_at_column("RETURN 1" + repeat(" < 1", 100'000), "8");
  expect_call_limit_at_column("RETURN l[1" + repeat("*1", 100'000) + "]", "10");
  expect_call_limit_at_column("MATCH (n) WHERE 1" + repeat(" OR 1", 100'000) + " RETURN n", "17");
}

TEST(BuildDepth, TheBoundIsExact) {
  EXPECT_EQ(build_outcome("RETURN " + repeat("NOT ", kMaxTreeDepth) + "true"), "built");
  expect_call_limit_at_column("RETURN " + repeat("NOT ", kMaxTreeDepth + 1) + "true", "8");
  EXPECT_EQ(build_outcome("RETURN 1" + repeat("+1", kMaxTreeDepth)), "built");
  expect_call_limit_at_column("RETURN 1" + repeat("+1", kMaxTreeDepth + 1), "8");
  // Levels add up across constructs; the refused node is the sum inside the NOT run.
  int half = kMaxTreeDepth / 2;
  expect_call_limit_at_column("RETURN " + repeat("NOT ", half) + "1" + repeat("+1", half + 1),
                              std::to_string(8 + 4 * half));
  EXPECT_EQ(build_outcome("RETURN " + repeat("NOT ", half) + "1" + repeat("+1", half - 1)),
            "built");
}

// Runs `body` on a thread with a stack of `bytes`.
void run_with_stack(std::size_t bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  auto trampoline = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, trampoline, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

#ifdef TARN_SANITIZE
constexpr std::size_t kSmallStack = 8u << 20;
#else
constexpr std::size_t kSmallStack = 8u << 20;
#endif

TEST(BuildDepth, DeepestTreesBuildCopyPrintAndDestroyOnASmallStack) {
  const std::vector<std::string> deepest = {
      "RETURN " + repeat("NOT ", kMaxTreeDepth) + "true",
      "RETURN 1" + repeat("+1", kMaxTreeDepth),
      "RETURN a" + repeat(".b", kMaxTreeDepth),
      "RETURN l" + repeat("[-1]", kMaxTreeDepth / 2),
      // Parentheses around a pattern add no tree level but nest as deep as the grammar allows.
      "MATCH " + repeat("(", 1500) + "(a)" + repeat(")", 1500),
  };
  for (const std::string& query : deepest) {
    SCOPED_TRACE(query.substr(0, 40));
    // Parsed on this thread: the small stack measures the tree's own passes.
    auto tree = grammar::parse_rule(grammar::Rule::script, query);
    ASSERT_TRUE(tree.has_value());
    std::size_t length = 0;
    run_with_stack(kSmallStack, [&] {
      auto statements = build_statements(*tree);
      if (!statements) return;
      std::vector<Statement> copy = *statements;
      statements->clear();
      length = debug_text(copy.at(0)).size();
    });
    EXPECT_GT(length, 100u);
  }
}

}  // namespace
}  // namespace tarn::ast
