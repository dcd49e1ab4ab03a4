// The =~ operator: unanchored search, Unicode classes, errors, and the pattern cache.
#include "executor/predicates/regex_match.h"

#include <gtest/gtest.h>

#include "value_builders.h"

namespace tarn {
namespace {

using testing::B;
using testing::error_text;
using testing::I;
using testing::N;
using testing::S;
using testing::same_value;

TEST(RegexMatch, Results) {
  struct Case {
    Value text;
    Value pattern;
    Value expected;
  };
  const Case cases[] = {
      {S("abc"), S("b"), B(true)},
      {S("abc"), S("^b"), B(false)},
      {S("abc"), S("^abc$"), B(true)},
      {S("abc"), S("c$"), B(true)},
      {S("abc\n"), S("c$"), B(false)},
      {S("ABC"), S("(?i)b"), B(true)},
      {S("\u0663"), S("^\\d$"), B(true)},
      {S("\u00e9"), S("^\\w$"), B(true)},
      {S("a"), S(""), B(true)},
      {S(""), S("a*"), B(true)},
      {N(), S("a"), N()},
      {S("a"), N(), N()},
      {N(), I(1), N()},
  };
  RegexCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(format_value_debug(c.text) + " =~ " + format_value_debug(c.pattern));
    Result<Value> result = evaluate_regex_match(c.text, c.pattern, cache);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_TRUE(same_value(*result, c.expected));
  }
}

TEST(RegexMatch, Errors) {
  RegexCache cache;
  // Invalid patterns, back-references and look-around are all rejected.
  for (std::string_view pattern : {"(", "a{2,1}", "(a)\\1", "(?=a)", "(?<!a)b", "[z-a]", "\\"}) {
    SCOPED_TRACE(pattern);
    const std::string text =
        error_text(evaluate_regex_match(S("a"), S(std::string(pattern)), cache));
    EXPECT_TRUE(text.starts_with("Invalid regex pattern: ")) << text;
    EXPECT_GT(text.size(), std::string_view("Invalid regex pattern: ").size()) << "no description";
  }
  EXPECT_EQ(error_text(evaluate_regex_match(I(1), S("a"), cache)),
            "Type error: Cannot regex match INTEGER with STRING");
  EXPECT_EQ(error_text(evaluate_regex_match(S("a"), B(true), cache)),
            "Type error: Cannot regex match STRING with BOOLEAN");
}

TEST(RegexMatch, ErrorDescribesTheUsersPatternNotTheRewrite) {
  RegexCache cache;
  const std::string text = error_text(evaluate_regex_match(S("a"), S("(\\d"), cache));
  EXPECT_EQ(text.find("\\p{Nd}"), std::string::npos) << text;
}

TEST(RegexCache, ReusesCompiledPatternsAndStaysBounded) {
  RegexCache cache;
  Result<const re2::RE2*> first = cache.compile("a+b");
  Result<const re2::RE2*> other = cache.compile("c");
  Result<const re2::RE2*> again = cache.compile("a+b");
  ASSERT_TRUE(first && other && again);
  EXPECT_EQ(*first, *again);

  // A bad pattern keeps failing with the same text when it comes from the cache.
  const std::string bad = error_text(cache.compile("("));
  EXPECT_EQ(error_text(cache.compile("(")), bad);

  // Far more distinct patterns than the cache holds: every one still matches correctly.
  for (std::size_t i = 0; i < 3 * RegexCache::kMaxEntries; ++i) {
    const std::string number = std::to_string(i);
    Result<Value> hit = evaluate_regex_match(S("x" + number + "y"), S("^x" + number + "y$"), cache);
    ASSERT_TRUE(hit) << error_text(hit);
    ASSERT_TRUE(same_value(*hit, B(true))) << number;
  }
}

TEST(RegexMatch, LongTextAndHostilePatternsFinishQuickly) {
  RegexCache cache;
  // Patterns that backtracking engines take exponential time over.
  const std::string text(100'000, 'a');
  Result<Value> result = evaluate_regex_match(S(text + "b"), S("^(a+)+$"), cache);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_TRUE(same_value(*result, B(false)));
  // A repetition too large to compile is an error, not a hang or a crash.
  const std::string huge =
      error_text(evaluate_regex_match(S("a"), S("((a{1000}){1000}){1000}"), cache));
  EXPECT_TRUE(huge.starts_with("Invalid regex pattern: ")) << huge;
}

}  // namespace
}  // namespace tarn
