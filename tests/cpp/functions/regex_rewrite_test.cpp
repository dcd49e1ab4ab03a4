// The pattern rewrite: Unicode shorthand classes on the linked engine, other text untouched.
#include "executor/predicates/regex_rewrite.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

namespace tarn {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

// Each row would fail with the engine's ASCII classes or with a careless rewrite.
constexpr MatchCase kMatchCases[] = {
    {"^\\d+$", "\u0663\u0664", true},  // Arabic-Indic digits
    {"^\\d$", "a", false},
    {"^\\D$", "\u0663", false},
    {"^\\D$", "x", true},
    {"^\\w+$", "\u00e9t\u00e9_1", true},  // accented letters, underscore, digit
    {"^\\w$", "-", false},
    {"^\\W$", "\u00e9", false},
    {"^\\W$", "-", true},
    {"^\\s$", "\u00a0", true},  // no-break space
    {"^\\s$", "\u3000", true},
    {"^\\s$", "x", false},
    {"^\\S$", "\u2028", false},
    {"^[\\d]+$", "1\u0663", true},  // inside brackets
    {"^[x\\s]+$", "x\u00a0x", true},
    {"^[^\\d]$", "\u0663", false},  // negated bracket over a rewritten class
    {"^[\\D]$", "5", false},
    {"^[]\\d]+$", "]1", true},            // ']' first in a bracket is a literal
    {"^[[:alpha:]\\d]+$", "a1", true},    // POSIX class inside brackets
    {"^\\\\d$", "\\d", true},             // an escaped backslash, then a plain 'd'
    {"^\\Q\\d\\E$", "\\d", true},         // quoted text stays literal
    {"^(?<year>\\d{4})$", "2024", true},  // named group spelling
    {"a.c", "a\u00e9c", true},            // '.' is one character, not one byte
};

TEST(RegexRewrite, UnicodeClassesMatchAsIntended) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(c.pattern);
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 re(rewrite_regex_pattern(c.pattern), options);
    ASSERT_TRUE(re.ok()) << re.error();
    EXPECT_EQ(RE2::PartialMatch(c.text, re), c.matches);
  }
}

TEST(RegexRewrite, LeavesOtherTextAlone) {
  constexpr std::string_view kUnchanged[] = {
      "abc",      "^a+b*?$", "(?i)x",   "\\p{Greek}", "\\x{263a}", "[a-z]",
      "(?P<n>x)", "(?<=a)b", "(?<!a)b", "\\",         "[",         "(",
  };
  for (std::string_view pattern : kUnchanged) {
    EXPECT_EQ(rewrite_regex_pattern(pattern), pattern);
  }
}

}  // namespace
}  // namespace tarn
