// Deep and costly input: nesting beyond the bound ends in the "call limit reached" error, never
// in a stack overflow; nestings that backtrack over themselves parse in time linear in the text;
// work beyond the budget ends in the same error.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <string>

#include "grammar/cypher_grammar.h"
#include "grammar/engine/matcher.h"
#include "grammar/parse_limits.h"
#include "grammar/parser.h"

namespace tarn::grammar {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string nested(std::string_view prefix, std::string_view open, std::string_view middle,
                   std::string_view close, int depth, std::string_view suffix = "") {
  return std::string(prefix) + repeat(open, depth) + std::string(middle) + repeat(close, depth) +
         std::string(suffix);
}

bool is_call_limit(const std::expected<ParseTree, GrammarError>& result) {
  return !result.has_value() && result.error().kind == GrammarErrorKind::Custom &&
         result.error().message == "call limit reached";
}

// Times are only checked in the optimised build: the sanitizer build is several times slower.
// The bound is loose on purpose: each text takes well under a second on an idle machine, an
// exponential regression takes minutes, and a loaded machine must not fail the suite.
constexpr std::chrono::seconds kQuickly{30};
void expect_within(std::chrono::steady_clock::duration elapsed,
                   std::chrono::steady_clock::duration limit) {
#ifdef TARN_SANITIZE
  (void)elapsed;
  (void)limit;
#else
  EXPECT_LT(elapsed, limit);
#endif
}

struct DeepShape {
  std::string_view name;
  std::string_view prefix, open, middle, close, suffix;
};

const DeepShape kDeepShapes[] = {
    {"parentheses", "RETURN ", "(", "1", ")", ""},
    {"brackets", "RETURN ", "[", "1", "]", ""},
    {"maps", "RETURN ", "{a: ", "1", "}", ""},
    {"calls", "RETURN ", "f(", "1", ")", ""},
    {"indexes", "RETURN l", "[(l", "", ")]", ""},
    {"pattern elements", "MATCH ", "(", "(a)", ")", " RETURN 1"},
    {"foreach", "", "FOREACH (x IN l | ", "CREATE ()", ")", ""},
    {"subqueries", "RETURN ", "EXISTS { MATCH (a) WHERE ", "1", " }", ""},
    {"comprehensions", "RETURN ", "[x IN ", "l", " | x]", ""},
};

TEST(ParseLimits, HundredNestedParenthesesParse) {
  auto tree = parse_rule(Rule::script, nested("RETURN ", "(", "1", ")", 100));
  EXPECT_TRUE(tree.has_value());
  auto pattern = parse_rule(Rule::script, nested("MATCH ", "(", "(a)", ")", 100, " RETURN 1"));
  EXPECT_TRUE(pattern.has_value());
}

TEST(ParseLimits, DeepNestingIsAnError) {
  for (const DeepShape& shape : kDeepShapes) {
    SCOPED_TRACE(shape.name);
    auto result = parse_rule(Rule::script, nested(shape.prefix, shape.open, shape.middle,
                                                  shape.close, 10000, shape.suffix));
    ASSERT_TRUE(is_call_limit(result));
    const std::string text = result.error().text();
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "  = call limit reached");
  }
}

// The deepest parse must fit a small thread stack, in the sanitizer build too.
TEST(ParseLimits, DeepNestingFitsAOneMebibyteThreadStack) {
  struct Job {
    std::string text;
    bool limited = false;
  };
  for (const DeepShape& shape : kDeepShapes) {
    SCOPED_TRACE(shape.name);
    Job job{nested(shape.prefix, shape.open, shape.middle, shape.close, 10000, shape.suffix)};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
      Job* job = static_cast<Job*>(arg);
      job->limited = is_call_limit(parse_rule(Rule::script, job->text));
      return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(job.limited);
  }
}

// Nestings that try each level twice (a list literal, then a comprehension; a bracket, then a
// parenthesis) once doubled their work per level; with results remembered they parse quickly,
// as deep as the nesting bound admits.
TEST(ParseLimits, BacktrackingNestingsParseQuickly) {
  const std::string texts[] = {
      nested("RETURN l", "[(l", "[0]", ")]", 40),
      nested("RETURN ", "[x IN ", "l", " | x]", 40),
      nested("RETURN ", "[x IN ", "[1]", " | x]", 100),
      nested("RETURN ", "CASE WHEN (", "1", ") THEN 1 END", 40),
      nested("RETURN ", "[x IN [y IN ", "l", "] | x]", 40),
      "RETURN [" + repeat(nested("l", "[(l", "[0]", ")]", 9) + ", ", 2000) + "1]",
      "RETURN 1 /*" + repeat("a", 1 << 23) + "*/",
      "RETURN '" + repeat("a", 10'000'000) + "'",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    auto started = std::chrono::steady_clock::now();
    auto result = parse_rule(Rule::script, text);
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(result.has_value());
    expect_within(elapsed, kQuickly);
  }
}

// Hostile texts end quickly too, with a tree or an error.
TEST(ParseLimits, HostileTextsEndQuickly) {
  const std::string texts[] = {
      "RETURN " + repeat("(", 1 << 20),
      "RETURN " + repeat("[x IN ", 1 << 18),
      "RETURN [" + repeat("x IN ", 1 << 18) + "]",
      "RETURN " + repeat("1+", 1 << 18) + "1",
      "MATCH " + repeat("(a)-[:R]->(b), ", 1 << 14) + "(c) RETURN 1",
      // Found by fuzzing: unclosed brackets after a name. Each level doubles the rules recorded
      // at the furthest position, which cost work even when no rule runs twice.
      "UNWIND W1" + repeat("[[[O", 40),
      "\r\r\rUNWIND W1[[[[[[O[[O[[O[[[[[[z[[[YIE[[[[[[[O[[O[[O[[[[[[z[[[YIE[[[[[[O[[O[[O[[[[O[[O["
      "[O[[Y\rUNIND ",
      "UNWIND [0, 0.0[[[[[[[[[[[UNWIND[[[t[[[$NWIND[[[WIND[[D[[[t[[[UNWIND[[[WIND[[[[[[[d[[Uendnode"
      "[[[[[d[[[[[[[[sUendnode[[tartn[[[od",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    auto started = std::chrono::steady_clock::now();
    (void)parse_rule(Rule::script, text);
    expect_within(std::chrono::steady_clock::now() - started, kQuickly);
  }
}

// The budget grows with the text and is the only bound on work: when it runs out the parse
// ends with the limit error, whatever the text.
TEST(ParseLimits, WorkBeyondTheBudgetIsTheLimitError) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value());
  const std::string text = nested("RETURN ", "[x IN ", "l", " | x]", 20);
  engine::MatchLimits limits = parse_limits(text.size());
  engine::Matcher measuring(*grammar, text, limits);
  ASSERT_TRUE(measuring.run(static_cast<engine::RuleId>(Rule::script)).has_value());
  const std::uint64_t needed = measuring.steps();
  EXPECT_LT(needed, limits.max_steps);

  limits.max_steps = needed - 1;
  engine::Matcher short_of_work(*grammar, text, limits);
  EXPECT_TRUE(is_call_limit(short_of_work.run(static_cast<engine::RuleId>(Rule::script))));
  limits.max_steps = needed;
  engine::Matcher just_enough(*grammar, text, limits);
  EXPECT_TRUE(just_enough.run(static_cast<engine::RuleId>(Rule::script)).has_value());
}

TEST(ParseLimits, ModerateNestingsStillParse) {
  EXPECT_TRUE(parse_rule(Rule::script, nested("RETURN l", "[(l", "[0]", ")]", 6)).has_value());
  EXPECT_TRUE(parse_rule(Rule::script, nested("RETURN ", "[x IN ", "l", " | x]", 6)).has_value());
  // Long flat texts: the budget has no fixed cap.
  std::string clauses;
  while (clauses.size() < 3'000'000) clauses += "CREATE (n:P {id: 1, name: 'p'}) WITH n AS m ";
  EXPECT_TRUE(parse_rule(Rule::script, clauses + "RETURN 1").has_value());
  EXPECT_TRUE(parse_rule(Rule::script, nested("RETURN ", "CASE WHEN (", "1", ") THEN 1 END", 8))
                  .has_value());
  std::string create = "CREATE ";
  for (int i = 0; i < 10000; ++i)
    create += (i ? ", " : "") + std::string("(:N {k: 'v', n: [1, 2]})");
  EXPECT_TRUE(parse_rule(Rule::script, create).has_value());
}

}  // namespace
}  // namespace tarn::grammar
